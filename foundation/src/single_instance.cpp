#include "foundation/single_instance.h"

#include <aclapi.h>
#include <objbase.h>
#include <sddl.h>

#include "foundation/log.h"
#include "foundation/log_plain_copy.h"
#include "foundation/product.h"
#include "foundation/system_info.h"

bool SilentMode = false;

namespace {
HANDLE g_lock = nullptr;
HANDLE g_runningMarker = nullptr;
bool g_comInitialised = false;
HINSTANCE g_instance = nullptr;

// Owner Administrators; full access for the system account and
// administrators only, not inherited by anything.
constexpr wchar_t kLockSecurity[] = L"O:BAG:BAD:P(A;;GA;;;SY)(A;;GA;;;BA)";

// Who made an existing lock object, as a SID string; empty when it cannot be read.
std::wstring OwnerOf(HANDLE object) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(object, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                        &descriptor) != ERROR_SUCCESS)
        return std::wstring();
    std::wstring text;
    LPWSTR sid = nullptr;
    if (owner && ConvertSidToStringSidW(owner, &sid)) {
        text = sid;
        LocalFree(sid);
    }
    LocalFree(descriptor);
    return text;
}

constexpr wchar_t kAnotherCopyRunning[] = L"another copy is running";

bool IsTrustedOwner(const std::wstring& sid) {
    return sid == L"S-1-5-32-544" || sid == L"S-1-5-18";
}

}  // namespace

bool AcquireInstanceLock(std::wstring* whyRefused) {
    auto refuse = [whyRefused](const std::wstring& why) {
        if (whyRefused) *whyRefused = why;
        return false;
    };
    if (g_lock) return true;  // held already by this process
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kLockSecurity, SDDL_REVISION_1, &descriptor, nullptr))
        return refuse(L"the single-instance lock's security descriptor could not be made: " +
                      WindowsErrorText(GetLastError()));
    SECURITY_ATTRIBUTES attributes{sizeof(attributes), descriptor, FALSE};
    HANDLE mutex = CreateMutexW(&attributes, TRUE, kInstanceLockName);
    DWORD error = GetLastError();
    LocalFree(descriptor);
    if (mutex && error != ERROR_ALREADY_EXISTS) {
        g_lock = mutex;
        return true;
    }
    if (!mutex) {
        // ERROR_ACCESS_DENIED: one that we may not open holds the name.
        WriteLog(3, L"the single-instance lock cannot be opened: %s", WindowsErrorText(error).c_str());
        return refuse(kAnotherCopyRunning);
    }
    std::wstring owner = OwnerOf(mutex);
    CloseHandle(mutex);
    if (!owner.empty() && !IsTrustedOwner(owner))
        WriteLog(3, L"the single-instance lock's name is held by an object of %s, not of the administrators", owner.c_str());
    return refuse(kAnotherCopyRunning);
}

// Holds the program's session-local name for as long as it runs. Someone else
// holding that name changes nothing: it is only a sign for the client.
static void HoldRunningMarker(const wchar_t* name) {
    if (!g_runningMarker) g_runningMarker = CreateMutexW(nullptr, TRUE, name);
}

static void ReleaseRunningMarker() {
    if (g_runningMarker) CloseHandle(g_runningMarker);
    g_runningMarker = nullptr;
}

void PassInstanceLockOn() {
    if (g_lock) ReleaseMutex(g_lock);
}

bool TakeOverInstanceLock(DWORD timeoutMs, std::wstring* whyRefused) {
    if (g_lock) return true;
    HANDLE mutex = OpenMutexW(SYNCHRONIZE | READ_CONTROL, FALSE, kInstanceLockName);
    if (!mutex) return AcquireInstanceLock(whyRefused);  // nobody holds it
    const std::wstring owner = OwnerOf(mutex);
    if (!owner.empty() && !IsTrustedOwner(owner)) {
        CloseHandle(mutex);
        WriteLog(3, L"the single-instance lock's name is held by an object of %s, not of the administrators", owner.c_str());
        if (whyRefused) *whyRefused = kAnotherCopyRunning;
        return false;
    }
    const DWORD waited = WaitForSingleObject(mutex, timeoutMs);
    // An original that ended without letting go leaves the lock abandoned: ours now.
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
        g_lock = mutex;
        return true;
    }
    CloseHandle(mutex);
    if (whyRefused) *whyRefused = kAnotherCopyRunning;
    return false;
}

void ReleaseInstanceLock() {
    if (g_lock) {
        ReleaseMutex(g_lock);
        CloseHandle(g_lock);
    }
    g_lock = nullptr;
}

const wchar_t* SetupAlreadyRunningText(bool chinese) {
    return chinese ? L"安装程序已经在运行!" : L"The installation program is running!";
}
const wchar_t* SetupAlreadyRunningCaption(bool chinese) {
    return chinese ? L"提示" : L"tip";
}
const wchar_t* UninstallAlreadyRunningText(bool chinese) {
    return chinese ? L"卸载程序已经在运行!" : L"The uninstall program is running!";
}
const wchar_t* UninstallAlreadyRunningCaption(bool chinese) {
    return chinese ? L"提示" : L"Info";
}

bool AcquireSetupInstance(HINSTANCE instance) {
    if (FAILED(CoInitialize(nullptr))) return false;
    std::wstring why;
    if (!AcquireInstanceLock(&why)) {
        WriteLog(3, L"%s", why.c_str());
        if (!SilentMode) {
            bool chinese = IsChineseUI();
            MessageBoxW(nullptr, SetupAlreadyRunningText(chinese), SetupAlreadyRunningCaption(chinese), MB_OK);
        }
        CoUninitialize();
        return false;
    }
    g_comInitialised = true;
    g_instance = instance;
    HoldRunningMarker(kSetupRunningMarkerName);
    RememberWindowsVersion();
    return true;
}

void ReleaseSetupInstance() {
    ReleaseRunningMarker();
    ReleaseInstanceLock();
    if (g_comInitialised) CoUninitialize();
    g_comInitialised = false;
}

void ReportUninstallRefused(const std::wstring& why, bool showMessage) {
    WriteLog(3, L"%s", why.c_str());
    if (showMessage) {
        bool chinese = IsChineseUI();
        MessageBoxW(nullptr, UninstallAlreadyRunningText(chinese), UninstallAlreadyRunningCaption(chinese), MB_OK);
    }
}

bool AcquireUninstallInstance(HINSTANCE instance, bool showMessage, bool takeOver) {
    // The original lets go right after starting its copy: a short wait.
    constexpr DWORD kTakeOverLimitMs = 30000;
    std::wstring why;
    if (!(takeOver ? TakeOverInstanceLock(kTakeOverLimitMs, &why) : AcquireInstanceLock(&why))) {
        ReportUninstallRefused(why, showMessage);
        return false;
    }
    // The lock is held until the program ends, also when COM fails below.
    HoldRunningMarker(kUninstallRunningMarkerName);
    if (FAILED(CoInitialize(nullptr))) return false;
    g_comInitialised = true;
    g_instance = instance;
    RememberWindowsVersion();
    return true;
}

void ReleaseUninstallInstance() {
    ReleaseRunningMarker();
    ReleaseInstanceLock();
    if (g_comInitialised) CoUninitialize();
    g_comInitialised = false;
}

HINSTANCE GetProgramInstance() {
    return g_instance;
}
