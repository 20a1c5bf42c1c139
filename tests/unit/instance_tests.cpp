// The single-instance guards of the setup program and the uninstaller, run in
// real processes: instance_probe.exe takes a guard like either program's entry,
// and the "already running" message boxes are found, read and closed here.
// KESTRANO_EXPECT_LANGUAGE=zh makes the tests expect the Chinese texts (the
// test is registered a second time with a Chinese locale for that);
// KESTRANO_INSTANCE_PROBE is the probe program (a Unix path).
#include <gtest/gtest.h>

#include <aclapi.h>

#include <string>
#include <vector>

#include "foundation/handles.h"
#include "foundation/host_quirks.h"
#include "foundation/instance_lock_road.h"
#include "foundation/private_namespace.h"
#include "foundation/product.h"
#include "foundation/removal.h"
#include "held_instance_lock.h"
#include "instance_probe.h"
#include "process_guard.h"
#include "test_files.h"
#include "test_paths.h"
#include "test_processes.h"

namespace {

constexpr DWORD kStartTimeoutMs = 20000;
constexpr DWORD kLongHold = 60000;  // holders are ended by the test long before this

bool ExpectChinese() {
    return EnvironmentValue(L"KESTRANO_EXPECT_LANGUAGE") == L"zh";
}

struct AlreadyRunningTexts {
    std::wstring text;
    std::wstring caption;
};

AlreadyRunningTexts SetupTexts() {
    if (ExpectChinese()) return {L"安装程序已经在运行!", L"提示"};
    return {L"The installation program is running!", L"tip"};
}

AlreadyRunningTexts UninstallTexts() {
    if (ExpectChinese()) return {L"卸载程序已经在运行!", L"提示"};
    return {L"The uninstall program is running!", L"Info"};
}

bool HasLine(const std::wstring& path, const std::string& wanted) {
    for (const std::string& line : ReadLines(path))
        if (line == wanted) return true;
    return false;
}

bool HasVisibleWindow(DWORD processId) {
    return FindWindowOf(processId, [](HWND window) { return IsWindowVisible(window) != FALSE; }) != nullptr;
}

class InstanceGuardTest : public ::testing::Test {
protected:
    void SetUp() override {
        probe_ = HostPathFromEnvironment("KESTRANO_INSTANCE_PROBE");
        ASSERT_TRUE(FileExists(probe_)) << WideToUtf8(probe_);
        scratch_ = MakeScratchDir(L"instance");
    }
    void TearDown() override { RemoveFolderAt(scratch_, kRemoveFilesAndFolders); }

    std::wstring StatusPath(const std::wstring& name) const { return scratch_ + L"\\" + name + L".txt"; }

    // Starts a probe with these switches, reporting to the status file of that name.
    StartedProcess& StartProbe(ProcessGuard& guard, const std::wstring& switches, const std::wstring& statusName) {
        return guard.Start(probe_, switches + L" /status=\"" + StatusPath(statusName) + L"\"");
    }

    // Starts a probe that takes the guard and keeps it until the test ends it.
    void StartHolder(ProcessGuard& guard, const std::wstring& program) {
        StartedProcess& holder = StartProbe(guard, program + L" /hold=" + std::to_wstring(kLongHold), L"holder");
        ASSERT_TRUE(holder.process);
        ASSERT_TRUE(WaitUntil([&] { return HasLine(StatusPath(L"holder"), "acquired"); }, kStartTimeoutMs))
            << "the first copy did not get the guard";
    }

    std::wstring probe_;
    std::wstring scratch_;
};

TEST_F(InstanceGuardTest, SecondCopyShowsAlreadyRunningMessageAndEnds) {
    struct Case {
        const wchar_t* holder;
        const wchar_t* second;
        AlreadyRunningTexts expected;
    };
    // The uninstaller has no silent road: its message shows whatever SilentMode
    // says. One lock serves both programs: neither runs while the other does.
    const Case cases[] = {
        {L"/setup", L"/setup", SetupTexts()},
        {L"/uninstall", L"/uninstall", UninstallTexts()},
        {L"/uninstall", L"/uninstall /silent", UninstallTexts()},
        {L"/setup", L"/uninstall", UninstallTexts()},
        {L"/uninstall", L"/setup", SetupTexts()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(std::wstring(c.holder) + L" then " + c.second));
        DeleteFileW(StatusPath(L"holder").c_str());
        DeleteFileW(StatusPath(L"second").c_str());
        ProcessGuard guard;
        StartHolder(guard, c.holder);
        if (HasFatalFailure()) return;

        StartedProcess& second = StartProbe(guard, c.second, L"second");
        HWND box = nullptr;
        ASSERT_TRUE(WaitUntil(
            [&] {
                box = FindMessageBoxOf(second.processId);
                return box && !MessageBoxText(box).empty();
            },
            kStartTimeoutMs))
            << "no message box from the second copy";
        EXPECT_EQ(MessageBoxText(box), c.expected.text);
        EXPECT_EQ(WindowTitle(box), c.expected.caption);
        EXPECT_EQ(GetWindow(box, GW_OWNER), nullptr) << "the message box has no owner window";
        EXPECT_FALSE(WaitForExit(second, 0)) << "the copy waits for the user to close the message";

        PostMessageW(box, WM_COMMAND, IDOK, 0);
        DWORD exitCode = 99;
        ASSERT_TRUE(WaitForExit(second, kStartTimeoutMs, &exitCode)) << "the copy did not end after OK";
        EXPECT_EQ(exitCode, kProbeRefused);
        EXPECT_EQ(ReadLines(StatusPath(L"second")), (std::vector<std::string>{"refused", "com=0"}))
            << "a refused copy keeps no guard and leaves COM balanced";
    }
}

TEST_F(InstanceGuardTest, SilentSecondSetupCopyEndsWithoutAnyWindow) {
    ProcessGuard guard;
    StartHolder(guard, L"/setup");
    if (HasFatalFailure()) return;

    StartedProcess& second = StartProbe(guard, L"/setup /silent", L"second");
    bool sawWindow = false;
    // A message box would keep the copy waiting: it must end on its own, showing nothing meanwhile.
    bool ended = WaitUntil(
        [&] {
            if (HasVisibleWindow(second.processId)) sawWindow = true;
            return WaitForExit(second, 0);
        },
        kStartTimeoutMs);
    if (!ended) {
        HWND box = FindMessageBoxOf(second.processId);
        FAIL() << "the silent copy did not end; message box: " << (box ? WideToUtf8(MessageBoxText(box)) : "none");
    }
    DWORD exitCode = 99;
    ASSERT_TRUE(WaitForExit(second, 0, &exitCode));
    EXPECT_EQ(exitCode, kProbeRefused);
    EXPECT_FALSE(sawWindow);
    EXPECT_EQ(ReadLines(StatusPath(L"second")), (std::vector<std::string>{"refused", "com=0"}));
}

// Under Wine the lock is a mutex of a plain name. One of that name that
// exists but may not be opened (an elevated copy made it, say) means another
// copy runs: the probe is refused as by a held guard.
TEST_F(InstanceGuardTest, MutexThatCannotBeOpenedCountsAsAnotherCopy) {
    if (!RunningUnderWine()) GTEST_SKIP() << "the lock has a plain name only under Wine";
    struct Case {
        const wchar_t* mutexName;
        const wchar_t* switches;
        bool message;
        AlreadyRunningTexts expected;
    };
    const Case cases[] = {
        {kWineInstanceLockName, L"/setup /silent", false, {}},
        {kWineInstanceLockName, L"/setup", true, SetupTexts()},
        {kWineInstanceLockName, L"/uninstall", true, UninstallTexts()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.switches));
        DeleteFileW(StatusPath(L"denied").c_str());
        // An empty access list: nobody may open the mutex, its maker included.
        SECURITY_DESCRIPTOR descriptor;
        ACL emptyList;
        ASSERT_TRUE(InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION));
        ASSERT_TRUE(InitializeAcl(&emptyList, sizeof(emptyList), ACL_REVISION));
        ASSERT_TRUE(SetSecurityDescriptorDacl(&descriptor, TRUE, &emptyList, FALSE));
        SECURITY_ATTRIBUTES attributes{sizeof(attributes), &descriptor, FALSE};
        UniqueHandle held(CreateMutexW(&attributes, TRUE, c.mutexName));
        ASSERT_TRUE(held);
        UniqueHandle opened(OpenMutexW(MUTEX_ALL_ACCESS, FALSE, c.mutexName));
        ASSERT_FALSE(opened) << "the mutex can still be opened";
        ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

        ProcessGuard guard;
        StartedProcess& probe = StartProbe(guard, c.switches, L"denied");
        if (c.message) {
            HWND box = nullptr;
            ASSERT_TRUE(WaitUntil(
                [&] {
                    box = FindMessageBoxOf(probe.processId);
                    return box && !MessageBoxText(box).empty();
                },
                kStartTimeoutMs))
                << "no message box; status: " << ReadLines(StatusPath(L"denied")).size() << " lines";
            EXPECT_EQ(MessageBoxText(box), c.expected.text);
            PostMessageW(box, WM_COMMAND, IDOK, 0);
        }
        DWORD exitCode = 99;
        ASSERT_TRUE(WaitForExit(probe, kStartTimeoutMs, &exitCode));
        EXPECT_EQ(exitCode, kProbeRefused);
        EXPECT_EQ(ReadLines(StatusPath(L"denied")).front(), "refused");
    }
}

TEST_F(InstanceGuardTest, ReleasedGuardCanBeTakenWhileItsFormerOwnerStillRuns) {
    for (const wchar_t* program : {L"/setup", L"/uninstall"}) {
        SCOPED_TRACE(WideToUtf8(program));
        DeleteFileW(StatusPath(L"first").c_str());
        DeleteFileW(StatusPath(L"next").c_str());
        ProcessGuard guard;
        StartedProcess& first = StartProbe(guard, std::wstring(program) + L" /hold=0 /linger=60000", L"first");
        ASSERT_TRUE(WaitUntil([&] { return HasLine(StatusPath(L"first"), "released"); }, kStartTimeoutMs));

        StartedProcess& next = StartProbe(guard, program, L"next");
        DWORD exitCode = 99;
        ASSERT_TRUE(WaitForExit(next, kStartTimeoutMs, &exitCode));
        EXPECT_EQ(exitCode, kProbeAcquired) << "the released guard was still taken";
        EXPECT_FALSE(WaitForExit(first, 0)) << "the first copy still runs, so only its release freed the guard";
    }
}

}  // namespace

// The lock may be opened by the system account and administrators only; its
// owner is the administrators. It is found where this system keeps it: in
// the administrators' private namespace, or, under Wine, which has none,
// under its plain name.
TEST_F(InstanceGuardTest, OnlyAdministratorsMayOpenTheLock) {
    ProcessGuard guard;
    StartHolder(guard, L"/setup");
    if (HasFatalFailure()) return;
    AdministratorsNamespace space = AdministratorsNamespace::MakeOrOpen(kInstanceNamespacePrefix, nullptr);
    const InstanceLockRoad road = ChooseInstanceLockRoad(space.Answer(), RunningUnderWine());
    ASSERT_NE(road, InstanceLockRoad::Refused) << WideToUtf8(space.Answer().failedCall) << " " << space.Answer().error;
    const std::wstring name =
        road == InstanceLockRoad::PrivateNamespace ? space.ObjectName(kInstanceLockLeafName) : kWineInstanceLockName;
    UniqueHandle lock(OpenMutexW(READ_CONTROL | SYNCHRONIZE, FALSE, name.c_str()));
    ASSERT_TRUE(lock) << GetLastError();
    EXPECT_EQ(WaitForSingleObject(lock.Get(), 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "the holder does not own it";
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(GetSecurityInfo(lock.Get(), SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                              &owner, nullptr, &dacl, nullptr, &descriptor),
              static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_TRUE(IsWellKnownSid(owner, WinBuiltinAdministratorsSid));
    ASSERT_NE(dacl, nullptr);
    std::vector<WELL_KNOWN_SID_TYPE> allowed;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        ACCESS_ALLOWED_ACE* ace = nullptr;
        ASSERT_TRUE(GetAce(dacl, i, reinterpret_cast<void**>(&ace)));
        ASSERT_EQ(ace->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
        PSID sid = &ace->SidStart;
        if (IsWellKnownSid(sid, WinLocalSystemSid)) allowed.push_back(WinLocalSystemSid);
        else if (IsWellKnownSid(sid, WinBuiltinAdministratorsSid)) allowed.push_back(WinBuiltinAdministratorsSid);
        else ADD_FAILURE() << "someone else may open the lock";
    }
    EXPECT_EQ(allowed, (std::vector<WELL_KNOWN_SID_TYPE>{WinLocalSystemSid, WinBuiltinAdministratorsSid}));
    LocalFree(descriptor);
}

// Anyone, also a standard user, may make the name under which the lock was
// once a plain mutex in "Global\": held, whether others may open it or not,
// it stops neither program, and a running program does not hold it.
TEST_F(InstanceGuardTest, TheFormerGlobalNameHeldStopsNeitherProgram) {
    struct Case {
        const wchar_t* program;
        bool openable;
    };
    const Case cases[] = {
        {L"/setup", true},
        {L"/setup /silent", false},
        {L"/uninstall", true},
        {L"/uninstall", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.program) + (c.openable ? " beside a mutex anyone may open" : " beside a closed one"));
        DeleteFileW(StatusPath(L"beside").c_str());
        UniqueHandle squatter = HoldFormerGlobalLockName(c.openable);
        ASSERT_TRUE(squatter) << "the name could not be made first, or a running program holds it";

        ProcessGuard guard;
        StartedProcess& probe = StartProbe(guard, std::wstring(c.program) + L" /hold=0", L"beside");
        DWORD exitCode = 99;
        ASSERT_TRUE(WaitForExit(probe, kStartTimeoutMs, &exitCode));
        EXPECT_EQ(exitCode, kProbeAcquired);
        EXPECT_EQ(ReadLines(StatusPath(L"beside")).front(), "acquired");
    }
}

// Which lock is taken, from what the namespace calls answered: Wine's missing
// namespace functions lead to the plain name there and only there; on
// Windows no failure of the namespace ends in a lock anyone could make first.
TEST(InstanceLockRoadTest, ChosenFromTheNamespaceAnswer) {
    struct Case {
        const char* what;
        NamespaceAnswer answer;
        bool underWine;
        InstanceLockRoad expected;
    };
    const NamespaceAnswer held{true, L"", ERROR_SUCCESS};
    const NamespaceAnswer missing{false, L"GetProcAddress(CreatePrivateNamespaceW)", ERROR_PROC_NOT_FOUND};
    const NamespaceAnswer stub{false, L"CreateBoundaryDescriptorW", ERROR_CALL_NOT_IMPLEMENTED};
    const NamespaceAnswer unsupported{false, L"CreatePrivateNamespaceW", ERROR_NOT_SUPPORTED};
    const NamespaceAnswer deniedMaking{false, L"CreatePrivateNamespaceW", ERROR_ACCESS_DENIED};
    const NamespaceAnswer deniedOpening{false, L"OpenPrivateNamespaceW", ERROR_ACCESS_DENIED};
    const NamespaceAnswer vanished{false, L"OpenPrivateNamespaceW", ERROR_PATH_NOT_FOUND};
    const NamespaceAnswer noMemory{false, L"AddSIDToBoundaryDescriptor", ERROR_NOT_ENOUGH_MEMORY};
    const Case cases[] = {
        {"made (or opened after it existed) on Windows", held, false, InstanceLockRoad::PrivateNamespace},
        {"made (or opened after it existed) under Wine", held, true, InstanceLockRoad::PrivateNamespace},
        {"functions missing under Wine", missing, true, InstanceLockRoad::WinePlainName},
        {"a stub under Wine", stub, true, InstanceLockRoad::WinePlainName},
        {"not supported under Wine", unsupported, true, InstanceLockRoad::WinePlainName},
        {"functions missing on Windows", missing, false, InstanceLockRoad::Refused},
        {"a stub on Windows", stub, false, InstanceLockRoad::Refused},
        {"not supported on Windows", unsupported, false, InstanceLockRoad::Refused},
        {"making denied on Windows", deniedMaking, false, InstanceLockRoad::Refused},
        {"making denied under Wine", deniedMaking, true, InstanceLockRoad::Refused},
        {"existing one denied on Windows", deniedOpening, false, InstanceLockRoad::Refused},
        {"existing one denied under Wine", deniedOpening, true, InstanceLockRoad::Refused},
        {"gone again at every try", vanished, false, InstanceLockRoad::Refused},
        {"no memory under Wine", noMemory, true, InstanceLockRoad::Refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ChooseInstanceLockRoad(c.answer, c.underWine), c.expected);
    }
}

// Each program still announces itself in the session under its old name while
// it runs, for the client; a name held by someone else does not stop it.
TEST_F(InstanceGuardTest, EachProgramHoldsItsSessionNameWhileItRuns) {
    struct Case {
        const wchar_t* program;
        const wchar_t* ownName;
        const wchar_t* otherName;
    };
    const Case cases[] = {
        {L"/setup", kSetupRunningMarkerName, kUninstallRunningMarkerName},
        {L"/uninstall", kUninstallRunningMarkerName, kSetupRunningMarkerName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.program));
        DeleteFileW(StatusPath(L"holder").c_str());
        UniqueHandle squatted(CreateMutexW(nullptr, TRUE, c.otherName));
        ASSERT_TRUE(squatted);
        {
            UniqueHandle before(OpenMutexW(SYNCHRONIZE, FALSE, c.ownName));
            ASSERT_FALSE(before) << "the name is held before the program runs";
        }
        ProcessGuard guard;
        StartHolder(guard, c.program);
        if (HasFatalFailure()) return;
        UniqueHandle marker(OpenMutexW(SYNCHRONIZE, FALSE, c.ownName));
        EXPECT_TRUE(marker) << GetLastError();
    }
}
