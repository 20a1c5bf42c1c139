#include "foundation/com_security.h"

#include <sddl.h>

#include <vector>

#include "foundation/acl.h"

namespace {

HRESULT LastError() {
    return HRESULT_FROM_WIN32(GetLastError());
}

ComSecurityResult ReadOwnUserSid(std::wstring& sidText) {
    std::vector<BYTE> sid;
    if (!OwnUserSid(sid)) return {LastError(), L"GetTokenInformation"};
    wchar_t* text = nullptr;
    if (!ConvertSidToStringSidW(sid.data(), &text)) return {LastError(), L"ConvertSidToStringSidW"};
    LocalMemory owned(text);
    sidText = text;
    return {};
}

// A security descriptor in the absolute form CoInitializeSecurity takes, with
// the parts it points to.
struct AbsoluteDescriptor {
    std::vector<BYTE> descriptor, dacl, sacl, owner, group;
};

bool MakeAbsolute(PSECURITY_DESCRIPTOR relative, AbsoluteDescriptor& absolute) {
    DWORD descriptorSize = 0, daclSize = 0, saclSize = 0, ownerSize = 0, groupSize = 0;
    MakeAbsoluteSD(relative, nullptr, &descriptorSize, nullptr, &daclSize, nullptr, &saclSize, nullptr, &ownerSize,
                   nullptr, &groupSize);
    if (descriptorSize == 0) return false;
    // Never an empty buffer: a part the descriptor lacks still gets a valid pointer.
    absolute.descriptor.assign(descriptorSize, 0);
    absolute.dacl.assign(daclSize + 1, 0);
    absolute.sacl.assign(saclSize + 1, 0);
    absolute.owner.assign(ownerSize + 1, 0);
    absolute.group.assign(groupSize + 1, 0);
    return MakeAbsoluteSD(relative, absolute.descriptor.data(), &descriptorSize,
                          reinterpret_cast<PACL>(absolute.dacl.data()), &daclSize,
                          reinterpret_cast<PACL>(absolute.sacl.data()), &saclSize, absolute.owner.data(), &ownerSize,
                          absolute.group.data(), &groupSize) != FALSE;
}

}  // namespace

ComSecuritySettings ProcessComSecuritySettings(const std::wstring& ownUserSid) {
    // 0x3: COM_RIGHTS_EXECUTE | COM_RIGHTS_EXECUTE_LOCAL, no COM_RIGHTS_EXECUTE_REMOTE.
    // NX at medium: callers below medium integrity (sandboxed programs) are refused.
    ComSecuritySettings settings;
    settings.accessSddl = L"O:" + ownUserSid + L"G:" + ownUserSid +
                          L"D:(A;;0x3;;;SY)(A;;0x3;;;BA)(A;;0x3;;;IU)(A;;0x3;;;" + ownUserSid + L")" +
                          L"S:(ML;;NX;;;ME)";
    settings.authenticationLevel = RPC_C_AUTHN_LEVEL_PKT_PRIVACY;
    settings.impersonationLevel = RPC_C_IMP_LEVEL_IDENTIFY;
    settings.capabilities = EOAC_NO_CUSTOM_MARSHAL | EOAC_DISABLE_AAA | EOAC_SECURE_REFS;
    return settings;
}

ComSecurityResult ApplyComSecuritySettings(const ComSecuritySettings& settings) {
    PSECURITY_DESCRIPTOR relative = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(settings.accessSddl.c_str(), SDDL_REVISION_1, &relative,
                                                              nullptr))
        return {LastError(), L"ConvertStringSecurityDescriptorToSecurityDescriptorW"};
    LocalMemory owned(relative);
    AbsoluteDescriptor absolute;
    if (!MakeAbsolute(relative, absolute)) return {LastError(), L"MakeAbsoluteSD"};
    // -1: COM chooses the authentication services.
    const HRESULT result = CoInitializeSecurity(absolute.descriptor.data(), -1, nullptr, nullptr,
                                                settings.authenticationLevel, settings.impersonationLevel, nullptr,
                                                settings.capabilities, nullptr);
    if (FAILED(result)) return {result, L"CoInitializeSecurity"};
    return {};
}

ProcessComSecurity::ProcessComSecurity()
    : ready_(CreateEventW(nullptr, TRUE, FALSE, nullptr)), stop_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    if (!ready_ || !stop_) {
        result_ = {LastError(), L"CreateEventW"};
        return;
    }
    thread_.Reset(CreateThread(nullptr, 0, KeepApartment, this, 0, nullptr));
    if (!thread_) {
        result_ = {LastError(), L"CreateThread"};
        return;
    }
    // The thread sets ready_ once it has written result_, whatever came of it.
    WaitForSingleObject(ready_.Get(), INFINITE);
}

ProcessComSecurity::~ProcessComSecurity() {
    if (!thread_) return;
    SetEvent(stop_.Get());
    WaitForSingleObject(thread_.Get(), INFINITE);
}

DWORD WINAPI ProcessComSecurity::KeepApartment(void* self) {
    ProcessComSecurity& security = *static_cast<ProcessComSecurity*>(self);
    const HRESULT entered = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (FAILED(entered)) {
        security.result_ = {entered, L"CoInitializeEx"};
    } else {
        std::wstring sid;
        security.result_ = ReadOwnUserSid(sid);
        if (security.result_.Succeeded()) security.result_ = ApplyComSecuritySettings(ProcessComSecuritySettings(sid));
    }
    SetEvent(security.ready_.Get());
    if (SUCCEEDED(entered)) {
        WaitForSingleObject(security.stop_.Get(), INFINITE);
        CoUninitialize();
    }
    return 0;
}
