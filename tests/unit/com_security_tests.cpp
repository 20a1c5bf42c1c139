// The process's COM security: whom the access descriptor lets call in, how
// calls are authenticated and what may be unmarshalled, and that a process
// which sets it keeps its threads' apartments and still reads the system's
// version from WMI. Wine accepts CoInitializeSecurity and enforces none of it
// (no caller is refused, any marshalling is taken), so what the settings say
// is read from the descriptor that is built from them.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>
#include <sddl.h>

#include <regex>
#include <string>
#include <vector>

#include "foundation/com_security.h"
#include "foundation/handles.h"
#include "reporting/device_info.h"
#include "test_files.h"

namespace {

constexpr DWORD kLocalCalls = COM_RIGHTS_EXECUTE | COM_RIGHTS_EXECUTE_LOCAL;

std::wstring TokenUserSid() {
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return L"";
    UniqueHandle token(raw);
    std::vector<BYTE> buffer(512);
    DWORD size = 0;
    if (!GetTokenInformation(token.Get(), TokenUser, buffer.data(), static_cast<DWORD>(buffer.size()), &size)) return L"";
    wchar_t* text = nullptr;
    if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) return L"";
    LocalMemory owned(text);
    return text;
}

// The descriptor that the settings' SDDL makes.
class ParsedDescriptor {
public:
    explicit ParsedDescriptor(const std::wstring& sddl) {
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
            *memory_.Put() = descriptor;
    }
    PSECURITY_DESCRIPTOR Get() const { return memory_.Get(); }

    PACL Acl(bool system) const {
        BOOL present = FALSE, defaulted = FALSE;
        PACL acl = nullptr;
        const BOOL read = system ? GetSecurityDescriptorSacl(Get(), &present, &acl, &defaulted)
                                 : GetSecurityDescriptorDacl(Get(), &present, &acl, &defaulted);
        return read && present ? acl : nullptr;
    }
    std::wstring SidText(bool owner) const {
        PSID sid = nullptr;
        BOOL defaulted = FALSE;
        const BOOL read = owner ? GetSecurityDescriptorOwner(Get(), &sid, &defaulted)
                                : GetSecurityDescriptorGroup(Get(), &sid, &defaulted);
        wchar_t* text = nullptr;
        if (!read || !sid || !ConvertSidToStringSidW(sid, &text)) return L"";
        LocalMemory owned(text);
        return text;
    }

private:
    LocalMemory memory_;
};

// Every entry of an ACL, with its type and SID.
struct AclEntry {
    BYTE type;
    DWORD mask;
    PSID sid;
};

std::vector<AclEntry> EntriesOf(PACL acl) {
    std::vector<AclEntry> entries;
    for (DWORD i = 0; acl && i < acl->AceCount; ++i) {
        void* ace = nullptr;
        if (!GetAce(acl, i, &ace)) break;
        // Allowed and mandatory-label entries share the layout: header, mask, SID.
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        entries.push_back({allowed->Header.AceType, allowed->Mask, &allowed->SidStart});
    }
    return entries;
}

std::vector<BYTE> SidOf(const std::wstring& text) {
    PSID sid = nullptr;
    if (!ConvertStringSidToSidW(text.c_str(), &sid)) return {};
    LocalMemory owned(sid);
    const BYTE* bytes = static_cast<const BYTE*>(sid);
    return std::vector<BYTE>(bytes, bytes + GetLengthSid(sid));
}

// What the DACL grants a caller whose token holds this one SID.
DWORD RightsOf(PACL dacl, const std::wstring& sidText) {
    std::vector<BYTE> sid = SidOf(sidText);
    DWORD rights = 0;
    for (const AclEntry& entry : EntriesOf(dacl))
        if (entry.type == ACCESS_ALLOWED_ACE_TYPE && !sid.empty() && EqualSid(entry.sid, sid.data())) rights |= entry.mask;
    return rights;
}

}  // namespace

TEST(ComSecurityTest, OnlyTheSystemTheAdministratorsTheInteractiveAndTheOwnUserMayCallInAndOnlyLocally) {
    const std::wstring own = TokenUserSid();
    ASSERT_FALSE(own.empty());
    ParsedDescriptor descriptor(ProcessComSecuritySettings(own).accessSddl);
    ASSERT_NE(descriptor.Get(), nullptr) << GetLastError();
    PACL dacl = descriptor.Acl(false);
    ASSERT_NE(dacl, nullptr);
    for (const AclEntry& entry : EntriesOf(dacl)) EXPECT_EQ(entry.type, ACCESS_ALLOWED_ACE_TYPE);

    struct Case {
        const wchar_t* who;
        std::wstring sid;
        DWORD rights;
    };
    const Case cases[] = {
        {L"the system account", L"S-1-5-18", kLocalCalls},
        {L"the administrators", L"S-1-5-32-544", kLocalCalls},
        {L"the interactive user", L"S-1-5-4", kLocalCalls},
        {L"the process's own user", own, kLocalCalls},
        {L"everyone", L"S-1-1-0", 0},
        {L"authenticated users", L"S-1-5-11", 0},
        {L"the users", L"S-1-5-32-545", 0},
        {L"the guests", L"S-1-5-32-546", 0},
        {L"anonymous callers", L"S-1-5-7", 0},
        {L"network logons", L"S-1-5-2", 0},
        {L"restricted code", L"S-1-5-12", 0},
        {L"app containers", L"S-1-15-2-1", 0},
        {L"another local account", L"S-1-5-21-1004336348-1177238915-682003330-1001", 0},
    };
    for (const Case& test : cases)
        EXPECT_EQ(RightsOf(dacl, test.sid), test.rights) << WideToUtf8(test.who) << " " << WideToUtf8(test.sid);
    // No one at all may call from another machine.
    for (const AclEntry& entry : EntriesOf(dacl)) EXPECT_EQ(entry.mask & COM_RIGHTS_EXECUTE_REMOTE, 0u);
}

TEST(ComSecurityTest, CallersBelowMediumIntegrityAreRefusedAndTheOwnerIsTheOwnUser) {
    const std::wstring own = TokenUserSid();
    ASSERT_FALSE(own.empty());
    ParsedDescriptor descriptor(ProcessComSecuritySettings(own).accessSddl);
    ASSERT_NE(descriptor.Get(), nullptr) << GetLastError();
    const std::vector<AclEntry> labels = EntriesOf(descriptor.Acl(true));
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].type, SYSTEM_MANDATORY_LABEL_ACE_TYPE);
    EXPECT_EQ(labels[0].mask, static_cast<DWORD>(SYSTEM_MANDATORY_LABEL_NO_EXECUTE_UP));
    std::vector<BYTE> medium = SidOf(L"S-1-16-8192");
    ASSERT_FALSE(medium.empty());
    EXPECT_TRUE(EqualSid(labels[0].sid, medium.data()));
    // CoInitializeSecurity needs both set.
    EXPECT_EQ(descriptor.SidText(true), own);
    EXPECT_EQ(descriptor.SidText(false), own);
}

TEST(ComSecurityTest, CallsAreEncryptedServersOnlyIdentifyAndNoCustomUnmarshaler) {
    const ComSecuritySettings settings = ProcessComSecuritySettings(L"S-1-5-21-1-2-3-1000");
    EXPECT_GE(settings.authenticationLevel, static_cast<DWORD>(RPC_C_AUTHN_LEVEL_PKT_INTEGRITY));
    EXPECT_EQ(settings.authenticationLevel, static_cast<DWORD>(RPC_C_AUTHN_LEVEL_PKT_PRIVACY));
    EXPECT_EQ(settings.impersonationLevel, static_cast<DWORD>(RPC_C_IMP_LEVEL_IDENTIFY));
    struct Capability {
        const char* name;
        DWORD flag;
        bool set;
    };
    const Capability capabilities[] = {
        {"EOAC_NO_CUSTOM_MARSHAL", EOAC_NO_CUSTOM_MARSHAL, true},
        {"EOAC_DISABLE_AAA", EOAC_DISABLE_AAA, true},
        {"EOAC_SECURE_REFS", EOAC_SECURE_REFS, true},
        // Either would make COM read the descriptor as an AppID or an IAccessControl.
        {"EOAC_APPID", EOAC_APPID, false},
        {"EOAC_ACCESS_CONTROL", EOAC_ACCESS_CONTROL, false},
    };
    for (const Capability& capability : capabilities)
        EXPECT_EQ((settings.capabilities & capability.flag) != 0, capability.set) << capability.name;
}

namespace {

struct ThreadFacts {
    std::wstring version;
    HRESULT apartment = E_FAIL;  // CoInitializeEx(apartment-threaded) after the query
};

DWORD WINAPI ReadFactsOnThread(void* parameter) {
    auto* facts = static_cast<ThreadFacts*>(parameter);
    facts->version = DeviceHelper::CGetDeviceInfo().GetOSVersionText();
    facts->apartment = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (SUCCEEDED(facts->apartment)) CoUninitialize();
    return 0;
}

}  // namespace

TEST(ComSecurityTest, ProcessThatSetsItKeepsItsThreadsApartmentsAndReadsTheVersionFromWmi) {
    ProcessComSecurity security;
    ASSERT_TRUE(security.Result().Succeeded())
        << WideToUtf8(security.Result().failedCall) << " 0x" << std::hex << security.Result().error;

    ThreadFacts facts;
    HANDLE thread = CreateThread(nullptr, 0, ReadFactsOnThread, &facts, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(WaitForSingleObject(thread, 60000), WAIT_OBJECT_0);
    CloseHandle(thread);
    EXPECT_TRUE(std::regex_match(WideToUtf8(facts.version), std::regex(R"(^\d+(\.\d+)+$)"))) << WideToUtf8(facts.version);
    // The settings' own thread keeps the multithreaded apartment; another
    // thread still chooses its own.
    EXPECT_EQ(facts.apartment, S_OK);
}
