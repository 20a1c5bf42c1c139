// The full-access entry for "Users", built on security descriptors in memory
// (Wine does not keep file ACLs, so the file round trip is checked only as far
// as Wine goes), and the grant refusing everything outside the per-user data
// root.
#include <gtest/gtest.h>

#include <windows.h>
#include <sddl.h>

#include <shlobj.h>

#include "folder_links.h"
#include "foundation/acl.h"
#include "foundation/config.h"
#include "foundation/paths.h"
#include "test_files.h"
#include "test_log.h"
#include "test_paths.h"

namespace {

std::vector<BYTE> WellKnownSid(WELL_KNOWN_SID_TYPE type) {
    DWORD size = SECURITY_MAX_SID_SIZE;
    std::vector<BYTE> sid(size);
    CreateWellKnownSid(type, nullptr, sid.data(), &size);
    sid.resize(size);
    return sid;
}

struct AceSpec {
    bool allow;
    std::vector<BYTE> sid;
    DWORD mask;
    BYTE flags;
};

// An absolute descriptor with a DACL of the given entries and control bits.
class Descriptor {
public:
    Descriptor(const std::vector<AceSpec>& aces, SECURITY_DESCRIPTOR_CONTROL bits) : acl_(4096) {
        PACL acl = reinterpret_cast<PACL>(acl_.data());
        InitializeAcl(acl, static_cast<DWORD>(acl_.size()), ACL_REVISION);
        for (const AceSpec& ace : aces) {
            PSID sid = const_cast<BYTE*>(ace.sid.data());
            if (ace.allow)
                AddAccessAllowedAceEx(acl, ACL_REVISION, ace.flags, ace.mask, sid);
            else
                AddAccessDeniedAceEx(acl, ACL_REVISION, ace.flags, ace.mask, sid);
        }
        InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION);
        SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE);
        if (bits) SetSecurityDescriptorControl(&descriptor_, bits, bits);
    }
    PSECURITY_DESCRIPTOR Get() { return &descriptor_; }

private:
    std::vector<BYTE> acl_;
    SECURITY_DESCRIPTOR descriptor_;
};

struct ReadAce {
    BYTE type;
    BYTE flags;
    DWORD mask;
    std::vector<BYTE> sid;
};

std::vector<ReadAce> AcesOf(std::vector<BYTE>& descriptor) {
    std::vector<ReadAce> result;
    BOOL present = FALSE, defaulted = FALSE;
    PACL acl = nullptr;
    EXPECT_TRUE(GetSecurityDescriptorDacl(descriptor.data(), &present, &acl, &defaulted));
    EXPECT_TRUE(present);
    if (!acl) return result;
    for (DWORD i = 0; i < acl->AceCount; ++i) {
        ACCESS_ALLOWED_ACE* ace = nullptr;
        GetAce(acl, i, reinterpret_cast<void**>(&ace));
        PSID sid = &ace->SidStart;
        std::vector<BYTE> sidBytes(static_cast<BYTE*>(sid), static_cast<BYTE*>(sid) + GetLengthSid(sid));
        result.push_back({ace->Header.AceType, ace->Header.AceFlags, ace->Mask, sidBytes});
    }
    return result;
}

class UsersAccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(LookupUsersSid(users_));
        admins_ = WellKnownSid(WinBuiltinAdministratorsSid);
        everyone_ = WellKnownSid(WinWorldSid);
        system_ = WellKnownSid(WinLocalSystemSid);
    }
    std::vector<BYTE> users_, admins_, everyone_, system_;
};

}  // namespace

TEST_F(UsersAccessTest, UsersIsTheLocalBuiltinGroup) {
    LPWSTR text = nullptr;
    ASSERT_TRUE(ConvertSidToStringSidW(users_.data(), &text));
    EXPECT_STREQ(text, L"S-1-5-32-545");
    LocalFree(text);
}

// Old explicit entries for "Users" give way to exactly one full-access entry,
// which stands after the other explicit entries and before the inherited ones.
TEST_F(UsersAccessTest, EntryReplacesOldUsersEntriesAndPrecedesInheritedOnes) {
    Descriptor old({{true, admins_, GENERIC_ALL, 0},
                    {true, users_, GENERIC_READ, 0},
                    {false, users_, FILE_WRITE_DATA, 0},
                    {true, system_, GENERIC_ALL, CONTAINER_INHERIT_ACE},
                    {true, everyone_, GENERIC_READ, INHERITED_ACE},
                    {true, admins_, GENERIC_ALL, INHERITED_ACE | OBJECT_INHERIT_ACE}},
                   0);
    std::vector<BYTE> result;
    ASSERT_TRUE(BuildGrantDescriptor(old.Get(), users_.data(), GENERIC_ALL, {}, result));
    std::vector<ReadAce> aces = AcesOf(result);
    ASSERT_EQ(aces.size(), 5u);
    EXPECT_EQ(aces[0].sid, admins_);
    EXPECT_EQ(aces[1].sid, system_);
    EXPECT_EQ(aces[1].flags, CONTAINER_INHERIT_ACE);
    EXPECT_EQ(aces[2].sid, users_);
    EXPECT_EQ(aces[2].type, ACCESS_ALLOWED_ACE_TYPE);
    EXPECT_EQ(aces[2].mask, static_cast<DWORD>(GENERIC_ALL));
    EXPECT_EQ(aces[2].flags, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
    EXPECT_EQ(aces[3].sid, everyone_);
    EXPECT_EQ(aces[3].flags, INHERITED_ACE);
    EXPECT_EQ(aces[4].sid, admins_);
    int usersEntries = 0;
    for (const ReadAce& ace : aces) usersEntries += ace.sid == users_;
    EXPECT_EQ(usersEntries, 1);
}

// The data root's grant is for the account whose data it is, with the
// rights to read, write and delete, never to change who may: not "Users" with
// full control, which every other account would reach. An earlier version's
// explicit "Users" entry goes; inherited entries stay as they are.
TEST_F(UsersAccessTest, DataGrantIsTheOwnAccountsModifyNotUsersFullControl) {
    std::vector<BYTE> own;
    ASSERT_TRUE(OwnUserSid(own));
    Descriptor old({{true, users_, GENERIC_ALL, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE},
                    {true, own, GENERIC_READ, 0},
                    {true, admins_, GENERIC_ALL, 0},
                    {true, users_, GENERIC_READ, INHERITED_ACE}},
                   0);
    std::vector<BYTE> result;
    ASSERT_TRUE(BuildDataGrantDescriptor(old.Get(), own.data(), users_.data(), result));
    std::vector<ReadAce> aces = AcesOf(result);
    ASSERT_EQ(aces.size(), 3u);
    EXPECT_EQ(aces[0].sid, admins_);
    EXPECT_EQ(aces[1].sid, own);
    EXPECT_EQ(aces[1].type, ACCESS_ALLOWED_ACE_TYPE);
    EXPECT_EQ(aces[1].mask, kDataModifyRights);
    EXPECT_EQ(aces[1].flags, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
    EXPECT_EQ(aces[1].mask & (WRITE_DAC | WRITE_OWNER | GENERIC_ALL), 0u);
    EXPECT_EQ(aces[2].sid, users_);
    EXPECT_EQ(aces[2].flags, INHERITED_ACE) << "inherited entries stay";
}

TEST_F(UsersAccessTest, EmptyListGetsTheOneEntry) {
    Descriptor old({}, 0);
    std::vector<BYTE> result;
    ASSERT_TRUE(BuildGrantDescriptor(old.Get(), users_.data(), GENERIC_ALL, {}, result));
    std::vector<ReadAce> aces = AcesOf(result);
    ASSERT_EQ(aces.size(), 1u);
    EXPECT_EQ(aces[0].sid, users_);
}

TEST_F(UsersAccessTest, ControlStateIsCarriedOver) {
    struct Case {
        SECURITY_DESCRIPTOR_CONTROL old;
        SECURITY_DESCRIPTOR_CONTROL expectedSet;
        SECURITY_DESCRIPTOR_CONTROL expectedClear;
    } cases[] = {
        {SE_DACL_AUTO_INHERITED, SE_DACL_AUTO_INHERIT_REQ | SE_DACL_AUTO_INHERITED, SE_DACL_PROTECTED},
        {SE_DACL_PROTECTED, SE_DACL_PROTECTED, SE_DACL_AUTO_INHERITED | SE_DACL_AUTO_INHERIT_REQ},
        {SE_DACL_AUTO_INHERITED | SE_DACL_PROTECTED, SE_DACL_AUTO_INHERIT_REQ | SE_DACL_AUTO_INHERITED, SE_DACL_PROTECTED},
        {0, 0, SE_DACL_PROTECTED | SE_DACL_AUTO_INHERITED | SE_DACL_AUTO_INHERIT_REQ},
    };
    for (const Case& c : cases) {
        Descriptor old({{true, admins_, GENERIC_ALL, 0}}, c.old);
        std::vector<BYTE> result;
        ASSERT_TRUE(BuildGrantDescriptor(old.Get(), users_.data(), GENERIC_ALL, {}, result));
        SECURITY_DESCRIPTOR_CONTROL control = 0;
        DWORD revision = 0;
        ASSERT_TRUE(GetSecurityDescriptorControl(result.data(), &control, &revision));
        EXPECT_EQ(control & c.expectedSet, c.expectedSet) << std::hex << c.old;
        EXPECT_EQ(control & c.expectedClear, 0) << std::hex << c.old;
        EXPECT_TRUE(control & SE_SELF_RELATIVE);
    }
}

// Inside the per-user data root the grant goes through; the data root's own
// parent folders, the program folder or any other folder are refused with a
// log line and keep their permissions.
TEST_F(UsersAccessTest, GrantOnRealFilesAndFoldersSucceedsOnlyInsideTheUserDataRoot) {
    const std::wstring dataRoot = GetUserDataDir(false);
    CreateFolderChainWithUsersAccess(dataRoot);
    const std::wstring dir = dataRoot + L"\\acl-" + std::to_wstring(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryW(dir.c_str(), nullptr));
    std::wstring file = dir + L"\\file.txt";
    ASSERT_TRUE(WriteText(file, "x"));
    EXPECT_TRUE(GrantUsersFullAccess(file.c_str()));
    EXPECT_TRUE(GrantUsersFullAccess(dir.c_str()));
    EXPECT_TRUE(GrantUsersFullAccess((dataRoot + L"\\").c_str()));
    EXPECT_FALSE(GrantUsersFullAccess((dir + L"\\missing").c_str()));
    EXPECT_FALSE(GrantUsersFullAccess(nullptr));

    const std::wstring scratch = MakeScratchDir(L"acl");
    ASSERT_TRUE(WriteText(scratch + L"\\uninst.exe", "x"));
    wchar_t programFiles[MAX_PATH] = {};
    SHGetSpecialFolderPathW(nullptr, programFiles, CSIDL_PROGRAM_FILES, FALSE);
    const std::wstring programFolder = std::wstring(programFiles) + L"\\Kestrano";
    CreateDirectoryW(programFolder.c_str(), nullptr);
    const std::wstring refused[] = {
        scratch, scratch + L"\\uninst.exe", programFolder, programFiles,
        dataRoot.substr(0, dataRoot.rfind(L'\\')),  // the folder that holds the data root
        dataRoot + L"Other",                          // a sibling whose name starts alike
        dir + L"\\..\\..\\KestranoDataOther",
    };
    ScopedTestLog log(L"acl-log");
    for (const std::wstring& path : refused) EXPECT_FALSE(GrantUsersFullAccess(path.c_str())) << WideToUtf8(path);
    std::vector<std::string> messages = log.Messages();
    for (const std::wstring& path : refused) {
        EXPECT_TRUE(HasMessage(messages, "GrantUsersFullAccess refused " + WideToUtf8(path) +
                                             ": outside the per-user data folder"))
            << WideToUtf8(path);
    }
    RemoveDirectoryW(programFolder.c_str());
    DeleteFileW(file.c_str());
    RemoveDirectoryW(dir.c_str());
}

// A link inside the data root, which the user can plant in their own folders,
// does not carry the grant to where it leads.
TEST_F(UsersAccessTest, GrantRefusesAPathThroughALink) {
    const std::wstring dataRoot = GetUserDataDir(false);
    CreateFolderChainWithUsersAccess(dataRoot);
    const std::wstring target = MakeScratchDir(L"acl-link-target");
    ASSERT_TRUE(WriteText(target + L"\\Launch.exe", "x"));
    const std::wstring link = dataRoot + L"\\acl-link-" + std::to_wstring(GetCurrentProcessId());
    ASSERT_TRUE(MakeFolderLink(link, target));
    EXPECT_FALSE(GrantUsersFullAccess(link.c_str()));
    EXPECT_FALSE(GrantUsersFullAccess((link + L"\\Launch.exe").c_str()));
    RemoveDirectoryW(link.c_str());
}
