// The firewall step: which programs become authorised applications and under
// which names, what existing entries change, the COM apartment of the calling
// thread, the wrapper's error results, and a run against Wine's own objects.
#include <gtest/gtest.h>

#include <objbase.h>

#include <iterator>
#include <thread>

#include "fake_firewall.h"
#include "install/firewall.h"
#include "foundation/removal.h"
#include "installed_state.h"
#include "test_files.h"
#include "test_paths.h"
#include "install/windows_firewall.h"

namespace {

using ShippedProgram = FirewallProgram;
const std::vector<FirewallProgram>& kShipped = ShippedFirewallPrograms();
constexpr wchar_t kVastPath[] = L"1.27.0.786\\Hallkit_Vast.exe";

// An install folder laid out like the shipped payload (empty files), removed afterwards.
class PayloadLikeFolder {
public:
    PayloadLikeFolder() : root_(MakeScratchDir(L"firewall") + L"\\") {
        CreateDirectoryW((root_ + L"1.27.0.786").c_str(), nullptr);
        for (const ShippedProgram& program : kShipped) WriteText(Path(program.relativePath), "");
    }
    ~PayloadLikeFolder() { RemoveFolderAt(root_, kRemoveFilesAndFolders); }

    // Ends in a backslash, as the install folder does.
    const std::wstring& Root() const { return root_; }
    std::wstring Path(const wchar_t* relative) const { return root_ + relative; }

private:
    std::wstring root_;
};

std::string Text(const std::wstring& text) {
    return WideToUtf8(text);
}

void InstallWithFake(const std::wstring& folder, FakeFirewall& firewall) {
    CFirewallInstall install;
    install.UseProfileForTesting(firewall.Profile(), FakeAuthorizedApplication::Create);
    install.InstallRules(folder.c_str());
}

// Every shipped program enabled under its own name, as after a first installation.
void ExpectShippedEntries(const std::vector<FakeFirewallEntry>& entries, const PayloadLikeFolder& folder) {
    ASSERT_EQ(entries.size(), kShipped.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(Text(entries[i].name), Text(kShipped[i].entryName)) << i;
        EXPECT_EQ(Text(entries[i].path), Text(folder.Path(kShipped[i].relativePath))) << i;
        EXPECT_TRUE(entries[i].enabled) << i;
    }
}

class FirewallRulesTest : public ::testing::Test {
protected:
    PayloadLikeFolder folder_;
    FakeFirewall firewall_;
};

}  // namespace

TEST_F(FirewallRulesTest, ShippedPayloadAddsEightEntriesInTableOrder) {
    InstallWithFake(folder_.Root(), firewall_);
    ExpectShippedEntries(firewall_.List().added, folder_);
    EXPECT_EQ(firewall_.List().Find(folder_.Path(kVastPath)), nullptr);
    EXPECT_TRUE(firewall_.AllReleased());
}

TEST_F(FirewallRulesTest, ProgramMissingFromTheShippedPayloadIsAddedWhenPresent) {
    ASSERT_TRUE(WriteText(folder_.Path(kVastPath), ""));
    InstallWithFake(folder_.Root(), firewall_);
    ASSERT_EQ(firewall_.List().added.size(), kShipped.size() + 1);
    const FakeFirewallEntry& last = firewall_.List().added.back();
    EXPECT_EQ(Text(last.name), "Kestrano-Hallkit_Vast");
    EXPECT_EQ(Text(last.path), Text(folder_.Path(kVastPath)));
}

TEST_F(FirewallRulesTest, SecondRunKeepsEnabledEntriesAsTheyAre) {
    InstallWithFake(folder_.Root(), firewall_);
    firewall_.List().Put({L"Launcher (renamed by the user)", folder_.Path(L"Launch.exe"), true});
    std::vector<FakeFirewallEntry> before = firewall_.List().entries;
    firewall_.List().added.clear();

    InstallWithFake(folder_.Root(), firewall_);
    EXPECT_TRUE(firewall_.List().added.empty());
    ASSERT_EQ(firewall_.List().entries.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(Text(firewall_.List().entries[i].name), Text(before[i].name)) << i;
    EXPECT_TRUE(firewall_.AllReleased());
}

TEST_F(FirewallRulesTest, DisabledLauncherEntryIsReplacedByAnEnabledOne) {
    for (const ShippedProgram& program : kShipped) firewall_.List().Put({program.entryName, folder_.Path(program.relativePath), true});
    firewall_.List().Put({L"Launch", folder_.Path(L"Launch.exe"), false});

    InstallWithFake(folder_.Root(), firewall_);
    ASSERT_EQ(firewall_.List().added.size(), 1u);
    EXPECT_EQ(Text(firewall_.List().added[0].name), "Kestrano-Launch");
    EXPECT_EQ(Text(firewall_.List().added[0].path), Text(folder_.Path(L"Launch.exe")));
    EXPECT_TRUE(firewall_.List().added[0].enabled);
    ExpectShippedEntries(firewall_.List().entries, folder_);
    EXPECT_TRUE(firewall_.AllReleased());
}

// The step on threads in each COM state: it runs in all of them, and the
// thread's state afterwards is the one it had before.
TEST_F(FirewallRulesTest, ThreadKeepsItsComStateAndTheStepRuns) {
    constexpr DWORD kNone = 0xFFFFFFFF;
    struct Case {
        const char* label;
        DWORD before;          // apartment the thread enters first
        bool recorded;         // whether the constructor's initialisation is to be balanced
        HRESULT staAfter;      // CoInitializeEx apartment-threaded once the step is over
        HRESULT mtaAfter;      // then CoInitializeEx multithreaded
    } cases[] = {
        {"fresh thread", kNone, true, S_OK, S_OK},
        {"single-threaded apartment", COINIT_APARTMENTTHREADED, true, S_FALSE, RPC_E_CHANGED_MODE},
        {"multithreaded apartment", COINIT_MULTITHREADED, false, RPC_E_CHANGED_MODE, S_FALSE},
    };
    for (const Case& c : cases) {
        FakeFirewall firewall;
        bool recorded = !c.recorded;
        HRESULT entered = S_OK, sta = E_UNEXPECTED, mta = E_UNEXPECTED;
        std::thread([&] {
            if (c.before != kNone) entered = CoInitializeEx(nullptr, c.before);
            {
                CFirewallInstall install;
                recorded = install.InitializedCom();
                install.UseProfileForTesting(firewall.Profile(), FakeAuthorizedApplication::Create);
                install.InstallRules(folder_.Root().c_str());
            }
            sta = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
            if (SUCCEEDED(sta)) CoUninitialize();
            mta = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
            if (SUCCEEDED(mta)) CoUninitialize();
            if (c.before != kNone && SUCCEEDED(entered)) CoUninitialize();
        }).join();
        ASSERT_EQ(entered, S_OK) << c.label;
        EXPECT_EQ(recorded, c.recorded) << c.label;
        EXPECT_EQ(firewall.List().added.size(), kShipped.size()) << c.label;
        EXPECT_EQ(sta, c.staAfter) << c.label;
        EXPECT_EQ(mta, c.mtaAfter) << c.label;
        EXPECT_TRUE(firewall.AllReleased()) << c.label;
    }
}

HRESULT NoApplicationObject(INetFwAuthorizedApplication** application) {
    *application = nullptr;
    return REGDB_E_CLASSNOTREG;
}

TEST(WindowsFirewall, WithoutProfileNothingIsLookedUpOrAdded) {
    CWindowsFirewall unopened;
    CWindowsFirewall none(nullptr, FakeAuthorizedApplication::Create);
    FakeFirewall firewall;
    CWindowsFirewall released(firewall.Profile(), FakeAuthorizedApplication::Create);
    released.ReleaseProfile();
    for (CWindowsFirewall* wrapper : {&unopened, &none, &released}) {
        bool enabled = true;
        EXPECT_EQ(wrapper->IsAppEnabled(L"C:\\Kestrano\\Launch.exe", enabled), E_FAIL);
        EXPECT_FALSE(enabled);
        EXPECT_EQ(wrapper->AddApp(L"C:\\Kestrano\\Launch.exe", L"Kestrano-Launch"), E_FAIL);
    }
    EXPECT_TRUE(firewall.List().added.empty());
    EXPECT_TRUE(firewall.AllReleased());
}

TEST(WindowsFirewall, AddAppResults) {
    struct Case {
        const char* label;
        const wchar_t* name;
        HRESULT addAnswers;
        CWindowsFirewall::ApplicationFactory factory;
        HRESULT expected;
    } cases[] = {
        {"added", L"Kestrano-Report", S_OK, FakeAuthorizedApplication::Create, S_OK},
        {"empty name", L"", S_OK, FakeAuthorizedApplication::Create, E_OUTOFMEMORY},
        {"no name", nullptr, S_OK, FakeAuthorizedApplication::Create, E_OUTOFMEMORY},
        {"Add refused", L"Kestrano-Report", E_ACCESSDENIED, FakeAuthorizedApplication::Create, E_ACCESSDENIED},
        {"no application object", L"Kestrano-Report", S_OK, NoApplicationObject, REGDB_E_CLASSNOTREG},
    };
    const wchar_t* path = L"C:\\Kestrano\\1.27.0.786\\Report.exe";
    for (const Case& c : cases) {
        FakeFirewall firewall;
        firewall.List().addResult = c.addAnswers;
        {
            CWindowsFirewall wrapper(firewall.Profile(), c.factory);
            EXPECT_EQ(wrapper.AddApp(path, c.name), c.expected) << c.label;
        }
        if (SUCCEEDED(c.expected)) {
            ASSERT_EQ(firewall.List().entries.size(), 1u) << c.label;
            EXPECT_EQ(Text(firewall.List().entries[0].name), Text(c.name)) << c.label;
            EXPECT_EQ(Text(firewall.List().entries[0].path), Text(path)) << c.label;
        } else {
            EXPECT_TRUE(firewall.List().entries.empty()) << c.label;
        }
        EXPECT_TRUE(firewall.AllReleased()) << c.label;
    }
}

// Wine's firewall objects accept every change and keep none; the step must
// still get through them.
TEST(FirewallWithSystemObjects, ExistingProgramIsAddedMissingOneIsNot) {
    PayloadLikeFolder folder;
    CFirewallInstall install;
    EXPECT_TRUE(install.AddRule(folder.Path(L"Launch.exe").c_str(), L"Launch"));
    EXPECT_TRUE(install.AddRule(folder.Path(L"1.27.0.786\\Kestrano.exe").c_str(), L"Kestrano"));
    EXPECT_FALSE(install.AddRule(folder.Path(kVastPath).c_str(), L"Hallkit_Vast"));
    install.InstallRules(folder.Root().c_str());
}
