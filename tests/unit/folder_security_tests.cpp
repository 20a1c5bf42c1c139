// The folders the elevated programs act in: the checked folder (opened once,
// never through a link), the descriptor every folder made for the client is
// created with (checked entry by entry as it is handed to the creating call:
// Wine maps a descriptor onto Unix permission bits and reads back one made up
// from them), the owner and write checks on existing folders and on the
// journal, and the install folder's checks built on them.
#include <gtest/gtest.h>

#include <windows.h>
#include <sddl.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "folder_links.h"
#include "foundation/checked_folder.h"
#include "foundation/data_roots.h"
#include "foundation/file_handles.h"
#include "foundation/folder_security.h"
#include "foundation/handles.h"
#include "foundation/host_quirks.h"
#include "foundation/removal.h"
#include "test_files.h"
#include "test_log.h"
#include "test_paths.h"

namespace {

std::vector<BYTE> SidOf(const wchar_t* text) {
    PSID sid = nullptr;
    if (!ConvertStringSidToSidW(text, &sid)) return {};
    LocalMemory owned(sid);
    const BYTE* bytes = static_cast<const BYTE*>(sid);
    return std::vector<BYTE>(bytes, bytes + GetLengthSid(sid));
}

std::string SidText(PSID sid) {
    wchar_t* text = nullptr;
    if (!ConvertSidToStringSidW(sid, &text)) return "?";
    LocalMemory owned(text);
    return WideToUtf8(text);
}

// A descriptor from SDDL, self-relative.
std::vector<BYTE> DescriptorOf(const wchar_t* sddl) {
    PSECURITY_DESCRIPTOR built = nullptr;
    ULONG size = 0;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &built, &size)) return {};
    LocalMemory owned(built);
    const BYTE* bytes = static_cast<const BYTE*>(built);
    return std::vector<BYTE>(bytes, bytes + size);
}

class FolderSecurity : public ::testing::Test {
protected:
    void SetUp() override {
        scratch_ = MakeScratchDir(L"folder-security-" +
                                  Utf8ToWide(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    }
    void TearDown() override {
        RemoveDirectoryW((scratch_ + L"\\link").c_str());
        RemoveFolderAt(scratch_, kRemoveFilesAndFolders);
    }
    std::wstring scratch_;
};

}  // namespace

// What the install folder, the folders made above it and the kept folder are
// created with: a protected DACL of exactly three entries, each inherited by
// folders and files inside.
TEST(AdminOnlyDescriptor, HoldsSystemAndAdministratorsFullControlAndUsersReadExecute) {
    std::vector<BYTE> descriptor;
    ASSERT_TRUE(BuildAdminOnlyFolderDescriptor(descriptor));
    ASSERT_TRUE(IsValidSecurityDescriptor(descriptor.data()));
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ASSERT_TRUE(GetSecurityDescriptorControl(descriptor.data(), &control, &revision));
    EXPECT_TRUE(control & SE_DACL_PROTECTED) << "the folder above passes nothing on";
    EXPECT_TRUE(control & SE_DACL_PRESENT);
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    ASSERT_TRUE(GetSecurityDescriptorOwner(descriptor.data(), &owner, &defaulted));
    EXPECT_EQ(owner, nullptr) << "the creating process's default owner owns the folder";

    BOOL present = FALSE;
    PACL dacl = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorDacl(descriptor.data(), &present, &dacl, &defaulted));
    ASSERT_TRUE(present && dacl);
    ACL_SIZE_INFORMATION sizes{};
    ASSERT_TRUE(GetAclInformation(dacl, &sizes, sizeof(sizes), AclSizeInformation));
    struct Expected {
        const wchar_t* sid;
        DWORD mask;
    } expected[] = {
        {L"S-1-5-18", FILE_ALL_ACCESS},         // SYSTEM
        {L"S-1-5-32-544", FILE_ALL_ACCESS},     // Administrators
        {L"S-1-5-32-545", kUsersReadExecute},   // Users
    };
    ASSERT_EQ(sizes.AceCount, 3u);
    for (DWORD index = 0; index < sizes.AceCount; ++index) {
        SCOPED_TRACE(index);
        ACE_HEADER* ace = nullptr;
        ASSERT_TRUE(GetAce(dacl, index, reinterpret_cast<void**>(&ace)));
        EXPECT_EQ(ace->AceType, ACCESS_ALLOWED_ACE_TYPE);
        EXPECT_EQ(ace->AceFlags, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
        auto* allowed = reinterpret_cast<ACCESS_ALLOWED_ACE*>(ace);
        EXPECT_EQ(allowed->Mask, expected[index].mask);
        EXPECT_EQ(SidText(&allowed->SidStart), WideToUtf8(expected[index].sid));
    }
    // Users may read and run the programs, and change nothing.
    EXPECT_EQ(kUsersReadExecute & (FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES |
                                   FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER),
              0u);
    // The descriptor the folders are created with counts as administrators-only.
    EXPECT_FALSE(IsWritableByOthers(DescriptorOf(L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)").data(),
                                    nullptr));
}

TEST(AdminOnlyDescriptor, TrustedOwners) {
    const std::vector<BYTE> own = SidOf(L"S-1-5-21-1-2-3-500");
    struct Case {
        const wchar_t* sid;
        bool trusted;
    } cases[] = {
        {L"S-1-5-32-544", true},   // Administrators
        {L"S-1-5-18", true},       // SYSTEM
        {L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464", true},  // TrustedInstaller
        {L"S-1-5-21-1-2-3-500", true},    // this process's own default owner
        {L"S-1-5-21-1-2-3-1001", false},  // a standard user
        {L"S-1-5-32-545", false},         // Users
        {L"S-1-1-0", false},              // Everyone
        {L"S-1-5-11", false},             // Authenticated Users
        {L"S-1-3-0", false},              // CREATOR OWNER
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.sid));
        std::vector<BYTE> sid = SidOf(c.sid);
        ASSERT_FALSE(sid.empty());
        EXPECT_EQ(IsTrustedOwnerSid(sid.data(), const_cast<BYTE*>(own.data())), c.trusted);
    }
    EXPECT_FALSE(IsTrustedOwnerSid(nullptr, const_cast<BYTE*>(own.data())));
}

// An existing install folder is taken only when no one but administrators
// owns it or can change what is in it.
TEST(AdminOnlyDescriptor, WritableByOthers) {
    std::vector<BYTE> own = SidOf(L"S-1-5-21-1-2-3-500");
    struct Case {
        const char* what;
        const wchar_t* sddl;
        bool writable;
    } cases[] = {
        {"Program Files' kind", L"O:BAD:(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)(A;OICIIO;GA;;;CO)", false},
        {"made by an administrator, the process's own owner", L"O:S-1-5-21-1-2-3-500D:(A;OICI;FA;;;SY)", false},
        {"owned by a standard user", L"O:S-1-5-21-1-2-3-1001D:(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)", true},
        {"owned by Users", L"O:BUD:(A;OICI;FA;;;BA)", true},
        {"a drive root's child: Authenticated Users may change", L"O:BAD:(A;OICI;FA;;;BA)(A;OICI;0x1301bf;;;AU)", true},
        {"users may add files", L"O:BAD:(A;;FA;;;BA)(A;;0x2;;;BU)", true},
        {"users may add folders", L"O:BAD:(A;;FA;;;BA)(A;;0x4;;;BU)", true},
        {"users may change the files inside", L"O:BAD:(A;;FA;;;BA)(A;OIIO;0x2;;;BU)", true},
        {"everyone may change the security", L"O:BAD:(A;;FA;;;BA)(A;;WD;;;WD)", true},
        {"a user may delete entries inside", L"O:BAD:(A;;FA;;;BA)(A;;0x40;;;S-1-5-21-1-2-3-1001)", true},
        {"a denial takes nothing away from others", L"O:BAD:(D;;FA;;;BU)(A;;FA;;;BA)", false},
        {"no DACL: everyone may do everything", L"O:BA", true},
        {"read and execute for everyone", L"O:BAD:(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;WD)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<BYTE> descriptor = DescriptorOf(c.sddl);
        ASSERT_FALSE(descriptor.empty());
        EXPECT_EQ(IsWritableByOthers(descriptor.data(), own.data()), c.writable);
    }
}

// A folder on the way to an install folder (the folder that holds it and every
// folder above) is taken when nobody but the administrators can take the way
// away or change it: delete or rename what is in it, change its security, or
// (but for a drive root) delete or rename the folder itself. Windows' own
// drive roots let signed-in users add folders and pass on rights to what
// they make: they pass.
TEST(AdminOnlyDescriptor, WayToTheInstallFolder) {
    std::vector<BYTE> own = SidOf(L"S-1-5-21-1-2-3-500");
    constexpr wchar_t kTrustedInstaller[] = L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
    const std::wstring windows10SystemRoot = std::wstring(L"O:") + kTrustedInstaller +
        L"D:PAI(A;OICIIO;SDGXGWGR;;;AU)(A;;LC;;;AU)(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";
    struct Case {
        const char* what;
        std::wstring sddl;
        bool driveRoot;
        bool changeable;
    } cases[] = {
        {"Windows 10's system drive root", windows10SystemRoot, true, false},
        {"Windows 7's system drive root",
         L"O:SYD:PAI(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)(A;CI;LC;;;BU)(A;CIIO;DC;;;BU)"
         L"(A;OICIIO;GA;;;CO)",
         true, false},
        {"a data drive formatted by Windows",
         L"O:BAD:(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;;0x1301bf;;;AU)(A;OICIIO;SDGXGWGR;;;AU)(A;OICI;0x1200a9;;;BU)",
         true, false},
        {"the same ACL on a folder: Authenticated Users may delete it",
         L"O:BAD:(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;;0x1301bf;;;AU)(A;OICI;0x1200a9;;;BU)", false, true},
        {"Program Files", std::wstring(L"O:") + kTrustedInstaller +
         L"D:PAI(A;;FA;;;S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464)(A;CIIO;GA;;;S-1-5-80-956008885-"
         L"3418522649-1831038044-1853292631-2271478464)(A;;0x1301bf;;;SY)(A;OICIIO;GA;;;SY)(A;;0x1301bf;;;BA)"
         L"(A;OICIIO;GA;;;BA)(A;;0x1200a9;;;BU)(A;OICIIO;GXGR;;;BU)(A;OICIIO;GA;;;CO)",
         false, false},
        {"ProgramData: users may add folders", L"O:SYD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)"
         L"(A;CI;0x116;;;BU)(A;OICIIO;GA;;;CO)", false, false},
        {"everyone may change (Wine's mode 0777)", L"O:BAD:(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1301ff;;;WD)",
         false, true},
        {"a user may delete what is inside", L"O:BAD:(A;;FA;;;BA)(A;;0x40;;;S-1-5-21-1-2-3-1001)", false, true},
        {"a user may delete the folder", L"O:BAD:(A;;FA;;;BA)(A;;SD;;;S-1-5-21-1-2-3-1001)", false, true},
        {"a user may change its security", L"O:BAD:(A;;FA;;;BA)(A;;WD;;;BU)", false, true},
        {"a user may take it over", L"O:BAD:(A;;FA;;;BA)(A;;WO;;;BU)", false, true},
        {"a user has everything", L"O:BAD:(A;;FA;;;BA)(A;;GA;;;BU)", false, true},
        {"owned by a standard user", L"O:S-1-5-21-1-2-3-1001D:(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)", false, true},
        {"a drive root owned by a standard user", L"O:S-1-5-21-1-2-3-1001D:(A;OICI;FA;;;BA)", true, true},
        {"a profile folder: its user has full control", L"O:SYD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)"
         L"(A;OICI;FA;;;S-1-5-21-1-2-3-1001)", false, true},
        {"no DACL", L"O:BA", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<BYTE> descriptor = DescriptorOf(c.sddl.c_str());
        ASSERT_FALSE(descriptor.empty());
        EXPECT_EQ(LetsOthersChangeTheWay(descriptor.data(), c.driveRoot, own.data()), c.changeable);
    }
}

// A link at any folder on the way, not only the last, stops the walk: the
// folder is never reached through it, and nothing is made beyond it.
TEST_F(FolderSecurity, LinkAtAnyLevelOfThePathIsRefused) {
    ASSERT_TRUE(CreateDirectoryW((scratch_ + L"\\target").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((scratch_ + L"\\target\\inner").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((scratch_ + L"\\target\\inner\\deeper").c_str(), nullptr));
    ASSERT_TRUE(MakeFolderLink(scratch_ + L"\\link", scratch_ + L"\\target"));
    for (const std::wstring& path : {scratch_ + L"\\link\\inner", scratch_ + L"\\link\\inner\\deeper",
                                     scratch_ + L"\\link\\inner\\..\\inner"}) {
        SCOPED_TRACE(WideToUtf8(path));
        EXPECT_EQ(CheckedFolder::Open(path).Refusal(), FolderRefusal::Link);
        std::vector<std::wstring> missing;
        EXPECT_FALSE(CheckedFolder::OpenDeepest(path + L"\\Kestrano", missing));
        EXPECT_FALSE(CreateAdminOnlyFolderPath(path + L"\\Kestrano"));
        EXPECT_FALSE(FolderExists(scratch_ + L"\\target\\inner\\Kestrano"));
    }
    const CheckedFolder scratch = CheckedFolder::Open(scratch_);
    ASSERT_TRUE(scratch);
    EXPECT_EQ(scratch.OpenBelow(L"link\\inner").Refusal(), FolderRefusal::Link);
    EXPECT_TRUE(scratch.OpenBelow(L"target\\inner\\deeper"));
    // Another spelling of the same folder is the same folder.
    const CheckedFolder upper = CheckedFolder::Open(scratch_ + L"\\TARGET\\.\\Inner\\");
    ASSERT_TRUE(upper);
    EXPECT_TRUE(SamePath(upper.FinalPath(), scratch_ + L"\\target\\inner"));
    // Where the walk stops, the names still missing.
    std::vector<std::wstring> missing;
    const CheckedFolder deepest = CheckedFolder::OpenDeepest(scratch_ + L"\\target\\inner\\a\\b", missing);
    ASSERT_TRUE(deepest);
    EXPECT_TRUE(SamePath(deepest.FinalPath(), scratch_ + L"\\target\\inner"));
    EXPECT_EQ(missing, (std::vector<std::wstring>{L"a", L"b"}));
}

// What the journal and the "/log=" copy are created with: a protected DACL
// of SYSTEM and Administrators full control and Users read, inherited by
// nothing (under Wine, the token's user besides, or the file would be made
// unreadable for the Unix user that runs Wine).
TEST(AdminOnlyDescriptor, FilesAreCreatedWithAProtectedAccessListThatLetsUsersRead) {
    std::vector<BYTE> descriptor;
    ASSERT_TRUE(BuildAdminOnlyFileDescriptor(descriptor));
    ASSERT_TRUE(IsValidSecurityDescriptor(descriptor.data()));
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ASSERT_TRUE(GetSecurityDescriptorControl(descriptor.data(), &control, &revision));
    EXPECT_TRUE(control & SE_DACL_PROTECTED);
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorDacl(descriptor.data(), &present, &dacl, &defaulted));
    ASSERT_TRUE(present && dacl);
    ACL_SIZE_INFORMATION sizes{};
    ASSERT_TRUE(GetAclInformation(dacl, &sizes, sizeof(sizes), AclSizeInformation));
    std::vector<BYTE> own;
    ASSERT_TRUE(OwnDefaultOwner(own));
    std::vector<std::pair<std::string, DWORD>> expected = {
        {"S-1-5-18", FILE_ALL_ACCESS}, {"S-1-5-32-544", FILE_ALL_ACCESS}, {"S-1-5-32-545", FILE_GENERIC_READ}};
    if (RunningUnderWine()) expected.push_back({SidText(own.data()), FILE_ALL_ACCESS});
    ASSERT_EQ(sizes.AceCount, expected.size());
    for (DWORD index = 0; index < sizes.AceCount; ++index) {
        SCOPED_TRACE(index);
        ACE_HEADER* ace = nullptr;
        ASSERT_TRUE(GetAce(dacl, index, reinterpret_cast<void**>(&ace)));
        EXPECT_EQ(ace->AceType, ACCESS_ALLOWED_ACE_TYPE);
        EXPECT_EQ(ace->AceFlags, 0);
        auto* allowed = reinterpret_cast<ACCESS_ALLOWED_ACE*>(ace);
        EXPECT_EQ(allowed->Mask, expected[index].second);
        EXPECT_EQ(SidText(&allowed->SidStart), expected[index].first);
    }
    // With the owner an elevated run gives what it creates, it is trusted.
    wchar_t* text = nullptr;
    ASSERT_TRUE(ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor.data(), SDDL_REVISION_1,
                                                                     DACL_SECURITY_INFORMATION, &text, nullptr));
    LocalMemory ownedText(text);
    const std::vector<BYTE> owned = DescriptorOf((L"O:BA" + std::wstring(text)).c_str());
    EXPECT_TRUE(IsAdminOnlyFileDescriptor(const_cast<BYTE*>(owned.data()), own.data(), true));
}

// A file an elevated program acts on because of what it says (the journal)
// is trusted only with an administrators' owner and an access list of its
// own that lets no one else change it. Wine maps every descriptor onto Unix
// permission bits and reads back one made up from them (never protected, its
// owner always the token's user), so the decision is tested here on
// descriptors as Windows keeps them.
TEST(AdminOnlyDescriptor, FilesTrustedForWhatTheySay) {
    std::vector<BYTE> own = SidOf(L"S-1-5-21-1-2-3-500");
    struct Case {
        const char* what;
        const wchar_t* sddl;
        bool protectionKept;
        bool trusted;
    } cases[] = {
        {"written by the setup program", L"O:BAD:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FR;;;BU)", true, true},
        {"owned by the process's own default owner", L"O:S-1-5-21-1-2-3-500D:P(A;;FA;;;SY)(A;;FA;;;BA)", true, true},
        {"owned by SYSTEM", L"O:SYD:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FR;;;BU)", true, true},
        {"the access list its folder passes on", L"O:BAD:AI(A;ID;FA;;;SY)(A;ID;FA;;;BA)(A;ID;0x1200a9;;;BU)", true, false},
        {"an explicit access list that is not protected", L"O:BAD:(A;;FA;;;SY)(A;;FA;;;BA)(A;;FR;;;BU)", true, false},
        {"a standard user's own file", L"O:S-1-5-21-1-2-3-1001D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FR;;;BU)", true, false},
        {"owned by Users", L"O:BUD:P(A;;FA;;;SY)(A;;FA;;;BA)", true, false},
        {"writable by everyone", L"O:BAD:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FA;;;WD)", true, false},
        {"users may write it", L"O:BAD:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FRFW;;;BU)", true, false},
        {"users may append to it", L"O:BAD:P(A;;FA;;;BA)(A;;0x4;;;BU)", true, false},
        {"a user may change its security", L"O:BAD:P(A;;FA;;;BA)(A;;WD;;;S-1-5-21-1-2-3-1001)", true, false},
        {"a user may delete it", L"O:BAD:P(A;;FA;;;BA)(A;;SD;;;S-1-5-21-1-2-3-1001)", true, false},
        {"authenticated users may change it", L"O:BAD:P(A;;FA;;;BA)(A;;0x1301bf;;;AU)", true, false},
        {"no access list: everyone may do everything", L"O:BA", true, false},
        {"no owner", L"D:P(A;;FA;;;SY)(A;;FA;;;BA)", true, false},
        // Where protection is not kept (under Wine) only the owner and the entries count.
        {"Wine's form of what the setup program wrote", L"O:S-1-5-21-1-2-3-500D:(A;;FA;;;SY)(A;;FA;;;S-1-5-21-1-2-3-500)",
         false, true},
        {"Wine's form of a file everyone may read", L"O:BAD:(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1200a9;;;WD)", false, true},
        {"Wine's form of a file everyone may change", L"O:BAD:(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1301ff;;;WD)", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<BYTE> descriptor = DescriptorOf(c.sddl);
        ASSERT_FALSE(descriptor.empty());
        EXPECT_EQ(IsAdminOnlyFileDescriptor(descriptor.data(), own.data(), c.protectionKept), c.trusted);
    }
    EXPECT_FALSE(IsAdminOnlyFileDescriptor(nullptr, own.data(), true));
    EXPECT_EQ(DescriptorProtectionIsKept(), !RunningUnderWine());
}

TEST_F(FolderSecurity, CheckedFolderRefusesLinksAndFindsItsParent) {
    ASSERT_TRUE(CreateDirectoryW((scratch_ + L"\\real").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((scratch_ + L"\\target").c_str(), nullptr));
    ASSERT_TRUE(MakeFolderLink(scratch_ + L"\\link", scratch_ + L"\\target"));
    ASSERT_TRUE(WriteText(scratch_ + L"\\file.txt", "x"));

    CheckedFolder real = CheckedFolder::Open(scratch_ + L"\\real\\");
    ASSERT_TRUE(real);
    EXPECT_EQ(real.Name(), L"real");
    EXPECT_TRUE(SamePath(real.FinalPath(), scratch_ + L"\\real"));
    EXPECT_EQ(CheckedFolder::Open(scratch_ + L"\\link").Refusal(), FolderRefusal::Link);
    EXPECT_EQ(CheckedFolder::Open(scratch_ + L"\\file.txt").Refusal(), FolderRefusal::NotAFolder);
    EXPECT_EQ(CheckedFolder::Open(scratch_ + L"\\missing").Refusal(), FolderRefusal::Missing);
    EXPECT_FALSE(CheckedFolder::Open(L"\\\\server\\share\\folder"));

    CheckedFolder parent = real.OpenParent();
    ASSERT_TRUE(parent);
    EXPECT_TRUE(SamePath(parent.FinalPath(), scratch_));
    EXPECT_TRUE(parent.OpenChild(L"real"));
    EXPECT_EQ(parent.OpenChild(L"link").Refusal(), FolderRefusal::Link);
    EXPECT_EQ(parent.OpenChild(L"file.txt").Refusal(), FolderRefusal::NotAFolder);
    for (const wchar_t* name : {L"..", L".", L"", L"real\\..\\target", L"a/b"}) {
        SCOPED_TRACE(WideToUtf8(name));
        EXPECT_FALSE(parent.OpenChild(name));
    }
    // A folder opened through a link is not where its name says.
    UniqueHandle throughLink = OpenWithoutFollowing(scratch_ + L"\\target", CheckedFolder::kBaseAccess);
    EXPECT_FALSE(CheckedFolder::Adopt(std::move(throughLink), scratch_ + L"\\link"));
}

// The install folder and the missing folders above it are made by handle,
// one below the other; a link on the way stops it.
TEST_F(FolderSecurity, FoldersAreCreatedByHandleBelowTheDeepestExistingOne) {
    const std::wstring deep = scratch_ + L"\\Apps\\Classroom\\Kestrano";
    CheckedFolder made = CreateAdminOnlyFolderPath(deep + L"\\");
    ASSERT_TRUE(made);
    EXPECT_TRUE(SamePath(made.FinalPath(), deep));
    EXPECT_TRUE(FolderExists(deep));
    // What the programs then write into it they can write.
    made.Close();
    EXPECT_TRUE(WriteText(deep + L"\\uninst.exe", "x"));
    // There already: taken as it is.
    EXPECT_TRUE(CreateAdminOnlyFolderPath(deep));

    ASSERT_TRUE(CreateDirectoryW((scratch_ + L"\\target").c_str(), nullptr));
    ASSERT_TRUE(MakeFolderLink(scratch_ + L"\\link", scratch_ + L"\\target"));
    EXPECT_FALSE(CreateAdminOnlyFolderPath(scratch_ + L"\\link\\Kestrano"));
    EXPECT_FALSE(FolderExists(scratch_ + L"\\target\\Kestrano"));

    CheckedFolder parent = CheckedFolder::Open(scratch_);
    ASSERT_TRUE(parent);
    EXPECT_FALSE(CreateAdminOnlyFolder(parent, L"link"));
    EXPECT_FALSE(CreateAdminOnlyFolder(parent, L"..\\escape"));
    EXPECT_TRUE(CreateAdminOnlyFolder(parent, L"kept"));
    EXPECT_FALSE(CreateAdminOnlyFolder(parent, L"kept")) << "made only when it is not there";
}

// The journal is read only through the handle its checks were made on, and
// only when its owner is trusted: what this process writes is.
TEST_F(FolderSecurity, OwnFilesAreReadAndLinksOrSecondNamesAreNot) {
    const std::wstring file = scratch_ + L"\\journal";
    ASSERT_TRUE(WriteText(file, "Kestrano setup journal 1\n"));
    UniqueHandle opened = OpenWithoutFollowing(file, READ_CONTROL);
    ASSERT_TRUE(opened);
    EXPECT_TRUE(IsOwnedByAdministrators(opened.Get()));
    opened.Reset();
    std::string bytes;
    EXPECT_TRUE(ReadWholeAdministratorsFile(file, 1024, bytes));
    EXPECT_EQ(bytes, "Kestrano setup journal 1\n");
    EXPECT_FALSE(ReadWholeAdministratorsFile(file, 4, bytes)) << "larger than allowed";
    EXPECT_FALSE(ReadWholeAdministratorsFile(scratch_, 1024, bytes)) << "a folder";
    EXPECT_FALSE(ReadWholeAdministratorsFile(scratch_ + L"\\missing", 1024, bytes));
    if (CreateHardLinkW((scratch_ + L"\\second-name").c_str(), file.c_str(), nullptr)) {
        EXPECT_FALSE(ReadWholeAdministratorsFile(file, 1024, bytes)) << "a file with a second name";
    }
}

// The account's data root is looked for only inside its profile: its own
// settings name its application-data folder, and may name any folder.
TEST(DataRoots, ApplicationDataOnlyInsideTheProfile) {
    struct Case {
        const wchar_t* appData;
        const wchar_t* profile;
        const wchar_t* relative;
    } cases[] = {
        {L"C:\\Users\\pupil\\AppData\\Roaming", L"C:\\Users\\pupil", L"AppData\\Roaming"},
        {L"c:\\users\\PUPIL\\AppData\\Roaming\\", L"C:\\Users\\pupil\\", L"AppData\\Roaming"},
        {L"C:\\Users\\pupil", L"C:\\Users\\pupil", L""},
        {L"C:\\Users\\pupil2\\AppData\\Roaming", L"C:\\Users\\pupil", L""},
        {L"C:\\Users\\other\\AppData\\Roaming", L"C:\\Users\\pupil", L""},
        {L"C:\\ProgramData\\KestranoData", L"C:\\Users\\pupil", L""},
        {L"C:\\Windows\\System32", L"C:\\Users\\pupil", L""},
        {L"\\\\server\\profiles\\pupil\\AppData", L"C:\\Users\\pupil", L""},
        {L"AppData\\Roaming", L"C:\\Users\\pupil", L""},
        {L"C:\\Users\\pupil\\..\\other\\AppData", L"C:\\Users\\pupil", L""},
        {L"", L"C:\\Users\\pupil", L""},
        {L"C:\\Users\\pupil\\AppData\\Roaming", L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.appData));
        EXPECT_EQ(AppDataInsideProfile(c.appData, c.profile), c.relative);
    }
}

// Both data roots are reached without a link; a link at the name is left
// alone, with a log line, and what it leads to is never touched.
TEST_F(FolderSecurity, DataRootsAreNeverReachedThroughALink) {
    wchar_t programData[MAX_PATH] = {};
    ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, programData, CSIDL_COMMON_APPDATA, FALSE));
    const std::wstring common = std::wstring(programData) + L"\\KestranoData";
    RemoveFolderLink(common);  // what an earlier run may have left
    RemoveFolderAt(common);
    EXPECT_FALSE(OpenCommonDataRoot());
    ASSERT_TRUE(CreateDirectoryW(common.c_str(), nullptr)) << GetLastError();
    EXPECT_TRUE(OpenCommonDataRoot());
    RemoveFolderAt(common);

    ASSERT_TRUE(CreateDirectoryW((scratch_ + L"\\elsewhere").c_str(), nullptr));
    ASSERT_TRUE(MakeFolderLink(common, scratch_ + L"\\elsewhere"));
    ScopedTestLog log(L"data-root-link");
    EXPECT_EQ(OpenCommonDataRoot().Refusal(), FolderRefusal::Link);
    EXPECT_TRUE(HasMessageContaining(log.Messages(), "is left alone: it or a folder above it is a link"));
    ASSERT_TRUE(WriteText(scratch_ + L"\\elsewhere\\html.txt", "not ours"));
    // Removed as a link (Windows) or left (Wine, which cannot), never followed.
    CrtRecurseRemoveDirectory(CheckedFolder::Open(programData), L"KestranoData", kRemoveFilesAndFolders);
    EXPECT_TRUE(FileExists(scratch_ + L"\\elsewhere\\html.txt"));
    RemoveFolderLink(common);
}
