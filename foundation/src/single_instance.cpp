#include "foundation/single_instance.h"

#include <aclapi.h>
#include <objbase.h>
#include <sddl.h>

#include "foundation/handles.h"
#include "foundation/host_quirks.h"
#include "foundation/instance_lock_road.h"
#include "foundation/log.h"
#include "foundation/log_plain_copy.h"
#include "foundation/private_namespace.h"
#include "foundation/product.h"
#include "foundation/system_info.h"

bool SilentMode = false;

namespace {
// The lock held by this process: the mutex and, on the namespace road, the
// namespace that keeps the mutex's name reachable for the other copies.
struct HeldLock {
    AdministratorsNamespace space;
    UniqueHandle mutex;
};

HeldLock g_lock;
HANDLE g_runningMarker = nullptr;
bool g_comInitialised = false;
HINSTANCE g_instance = nullptr;

// Owner Administrators; full access for the system account and
// administrators only, not inherited by anything. Both the namespace and the
// mutex have it.
constexpr wchar_t kLockSecurity[] = L"O:BAG:BAD:P(A;;GA;;;SY)(A;;GA;;;BA)";

// The security attributes made from kLockSecurity, freed when they go.
class LockSecurity {
public:
    LockSecurity() {
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kLockSecurity, SDDL_REVISION_1, &descriptor_, nullptr))
            error_ = GetLastError();
        attributes_ = SECURITY_ATTRIBUTES{sizeof(attributes_), descriptor_, FALSE};
    }
    ~LockSecurity() {
        if (descriptor_) LocalFree(descriptor_);
    }
    LockSecurity(const LockSecurity&) = delete;
    LockSecurity& operator=(const LockSecurity&) = delete;
    bool Made() const { return descriptor_ != nullptr; }
    DWORD Error() const { return error_; }
    SECURITY_ATTRIBUTES* Attributes() { return &attributes_; }

private:
    PSECURITY_DESCRIPTOR descriptor_ = nullptr;
    DWORD error_ = ERROR_SUCCESS;
    SECURITY_ATTRIBUTES attributes_{};
};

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

bool Refuse(std::wstring* whyRefused, const std::wstring& why) {
    if (whyRefused) *whyRefused = why;
    return false;
}

// Where the lock is on this system: its mutex's full name and, on the
// namespace road, the namespace held open for it. No name when there is no
// lock to be had (why receives the log line).
struct LockPlace {
    AdministratorsNamespace space;
    std::wstring name;
};

LockPlace FindLockPlace(LockSecurity& security, std::wstring* why) {
    LockPlace place;
    place.space = AdministratorsNamespace::MakeOrOpen(kInstanceNamespacePrefix, security.Attributes());
    const NamespaceAnswer& answer = place.space.Answer();
    switch (ChooseInstanceLockRoad(answer, RunningUnderWine())) {
    case InstanceLockRoad::PrivateNamespace:
        place.name = place.space.ObjectName(kInstanceLockLeafName);
        break;
    case InstanceLockRoad::WinePlainName:
        place.name = kWineInstanceLockName;
        break;
    case InstanceLockRoad::Refused:
        Refuse(why, std::wstring(L"the single-instance lock's namespace cannot be had: ") + answer.failedCall + L": " +
                        WindowsErrorText(answer.error));
        break;
    }
    return place;
}

// The lock is ours now: kept with the namespace that names it.
void Keep(LockPlace& place, HANDLE mutex) {
    g_lock.space = std::move(place.space);
    g_lock.mutex.Reset(mutex);
}

}  // namespace

bool AcquireInstanceLock(std::wstring* whyRefused) {
    if (g_lock.mutex) return true;  // held already by this process
    LockSecurity security;
    if (!security.Made())
        return Refuse(whyRefused, L"the single-instance lock's security descriptor could not be made: " +
                                      WindowsErrorText(security.Error()));
    LockPlace place = FindLockPlace(security, whyRefused);
    if (place.name.empty()) return false;
    HANDLE mutex = CreateMutexW(security.Attributes(), TRUE, place.name.c_str());
    const DWORD error = GetLastError();
    if (mutex && error != ERROR_ALREADY_EXISTS) {
        Keep(place, mutex);
        return true;
    }
    if (!mutex) {
        // ERROR_ACCESS_DENIED: one that we may not open holds the name.
        WriteLog(3, L"the single-instance lock cannot be opened: %s", WindowsErrorText(error).c_str());
        return Refuse(whyRefused, kAnotherCopyRunning);
    }
    std::wstring owner = OwnerOf(mutex);
    CloseHandle(mutex);
    if (!owner.empty() && !IsTrustedOwner(owner))
        WriteLog(3, L"the single-instance lock's name is held by an object of %s, not of the administrators", owner.c_str());
    return Refuse(whyRefused, kAnotherCopyRunning);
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
    // The mutex and its namespace stay open: the name stays reachable for the copy.
    if (g_lock.mutex) ReleaseMutex(g_lock.mutex.Get());
}

bool TakeOverInstanceLock(DWORD timeoutMs, std::wstring* whyRefused) {
    if (g_lock.mutex) return true;
    LockSecurity security;
    if (!security.Made())
        return Refuse(whyRefused, L"the single-instance lock's security descriptor could not be made: " +
                                      WindowsErrorText(security.Error()));
    LockPlace place = FindLockPlace(security, whyRefused);
    if (place.name.empty()) return false;
    HANDLE mutex = OpenMutexW(SYNCHRONIZE | READ_CONTROL, FALSE, place.name.c_str());
    if (!mutex) return AcquireInstanceLock(whyRefused);  // nobody holds it
    const std::wstring owner = OwnerOf(mutex);
    if (!owner.empty() && !IsTrustedOwner(owner)) {
        CloseHandle(mutex);
        WriteLog(3, L"the single-instance lock's name is held by an object of %s, not of the administrators", owner.c_str());
        return Refuse(whyRefused, kAnotherCopyRunning);
    }
    const DWORD waited = WaitForSingleObject(mutex, timeoutMs);
    // An original that ended without letting go leaves the lock abandoned: ours now.
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
        Keep(place, mutex);
        return true;
    }
    CloseHandle(mutex);
    return Refuse(whyRefused, kAnotherCopyRunning);
}

void ReleaseInstanceLock() {
    if (g_lock.mutex) ReleaseMutex(g_lock.mutex.Get());
    g_lock.mutex.Reset();
    g_lock.space = AdministratorsNamespace();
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
