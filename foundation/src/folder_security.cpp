#include "foundation/folder_security.h"

#include <aclapi.h>
#include <sddl.h>
#include <winternl.h>

#include "foundation/file_handles.h"
#include "foundation/host_quirks.h"

namespace {

// SYSTEM (SY) and Administrators (BA) full control (FA), Users (BU) read and
// execute (0x1200a9), each inherited by folders and files (OICI); the DACL is
// protected (P) from what the folder above passes on.
constexpr wchar_t kAdminOnlyFolderSddl[] = L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";

// Rights that change a folder, what is in it, or who may: anything beyond
// reading, executing and synchronising.
constexpr DWORD kChangingRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_DELETE_CHILD | DELETE |
                                  WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

bool IsWellKnown(PSID sid, WELL_KNOWN_SID_TYPE type) {
    return sid && IsValidSid(sid) && IsWellKnownSid(sid, type);
}

// TrustedInstaller's service SID: S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464.
bool IsTrustedInstaller(PSID sid) {
    PSID trusted = nullptr;
    if (!ConvertStringSidToSidW(L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464", &trusted))
        return false;
    LocalMemory owned(trusted);
    return sid && IsValidSid(sid) && EqualSid(sid, trusted);
}

}  // namespace

bool BuildAdminOnlyFolderDescriptor(std::vector<BYTE>& descriptor) {
    PSECURITY_DESCRIPTOR built = nullptr;
    ULONG size = 0;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kAdminOnlyFolderSddl, SDDL_REVISION_1, &built, &size))
        return false;
    LocalMemory owned(built);
    const BYTE* bytes = static_cast<const BYTE*>(built);
    descriptor.assign(bytes, bytes + size);
    return true;
}

namespace {

// SYSTEM and Administrators full control, Users read (FR), inherited by
// nothing: the files the elevated programs write for administrators.
constexpr wchar_t kAdminOnlyFileSddl[] = L"D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FR;;;BU)";

// Wine keeps no descriptor: it turns it into Unix permission bits, and gives
// the owner's bits only for entries of the token's own user or of Everyone.
// Under Wine only, the token's user gets full control besides (with the
// inheritance flags given), or what is made would be unreadable for the Unix
// user that runs Wine.
bool BuildDescriptorToCreateWith(const wchar_t* sddlText, const wchar_t* ownUserFlags, std::vector<BYTE>& descriptor) {
    std::wstring sddl = sddlText;
    if (RunningUnderWine()) {
        std::vector<BYTE> user;
        if (!OwnDefaultOwner(user)) return false;
        wchar_t* userText = nullptr;
        if (!ConvertSidToStringSidW(user.data(), &userText)) return false;
        LocalMemory ownedText(userText);
        sddl += std::wstring(L"(A;") + ownUserFlags + L";FA;;;" + userText + L")";
    }
    PSECURITY_DESCRIPTOR built = nullptr;
    ULONG size = 0;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &built, &size))
        return false;
    LocalMemory owned(built);
    const BYTE* bytes = static_cast<const BYTE*>(built);
    descriptor.assign(bytes, bytes + size);
    return true;
}

}  // namespace

bool BuildCreationDescriptor(std::vector<BYTE>& descriptor) {
    return BuildDescriptorToCreateWith(kAdminOnlyFolderSddl, L"OICI", descriptor);
}

bool BuildAdminOnlyFileDescriptor(std::vector<BYTE>& descriptor) {
    return BuildDescriptorToCreateWith(kAdminOnlyFileSddl, L"", descriptor);
}

namespace {

bool IsCreatableName(const std::wstring& name) {
    return !name.empty() && name != L"." && name != L".." && name.size() <= 255 &&
           name.find_first_of(L"\\/:*?\"<>|") == std::wstring::npos;
}

// Creates the folder relative to parent's handle; descriptor null: the
// security the parent passes on.
CheckedFolder CreateFolderByHandle(const CheckedFolder& parent, const std::wstring& name, DWORD access,
                                   PSECURITY_DESCRIPTOR descriptor) {
    if (!parent || !IsCreatableName(name)) return CheckedFolder();
    UniqueHandle folder = CreateChildByHandle(parent.Handle(), name, CheckedFolder::kBaseAccess | access, FILE_CREATE,
                                              FILE_DIRECTORY_FILE | FILE_OPEN_FOR_BACKUP_INTENT,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                              FILE_ATTRIBUTE_DIRECTORY, descriptor);
    if (!folder) return CheckedFolder();
    return CheckedFolder::Adopt(std::move(folder), parent.PathOf(name));
}

// Opens the deepest existing folder of a full drive path, reached without a
// link at any level, and creates every missing one below it, relative to the
// one above, admin-only or inheriting.
CheckedFolder CreateFolderPathByHandle(const std::wstring& path, DWORD access, bool adminOnly,
                                       const std::function<void(const CheckedFolder&)>& onCreated) {
    std::vector<std::wstring> missing;
    CheckedFolder folder = CheckedFolder::OpenDeepest(path, missing, access);
    if (!folder) return CheckedFolder();
    for (size_t index = 0; index < missing.size(); ++index) {
        const std::wstring& name = missing[index];
        const bool last = index + 1 == missing.size();
        const DWORD asked = (last ? access : 0) | (onCreated ? READ_CONTROL | WRITE_DAC : 0);
        CheckedFolder made = adminOnly ? CreateAdminOnlyFolder(folder, name, asked)
                                       : CreateInheritingFolder(folder, name, asked);
        if (made && onCreated) onCreated(made);
        // Made by someone else in the meantime: taken as it is only when it is a real folder.
        if (!made) made = folder.OpenChild(name, last ? access : 0);
        if (!made) return CheckedFolder();
        folder = std::move(made);
    }
    return folder;
}

}  // namespace

CheckedFolder CreateAdminOnlyFolder(const CheckedFolder& parent, const std::wstring& name, DWORD access) {
    std::vector<BYTE> descriptor;
    if (!BuildCreationDescriptor(descriptor)) return CheckedFolder();
    return CreateFolderByHandle(parent, name, access, descriptor.data());
}

CheckedFolder CreateInheritingFolder(const CheckedFolder& parent, const std::wstring& name, DWORD access) {
    return CreateFolderByHandle(parent, name, access, nullptr);
}

CheckedFolder CreateAdminOnlyFolderPath(const std::wstring& path, DWORD access) {
    return CreateFolderPathByHandle(path, access, true, nullptr);
}

CheckedFolder CreateInheritingFolderPath(const std::wstring& path, DWORD access,
                                         const std::function<void(const CheckedFolder&)>& onCreated) {
    return CreateFolderPathByHandle(path, access, false, onCreated);
}

bool IsTrustedOwnerSid(PSID owner, PSID ownDefaultOwner) {
    if (!owner || !IsValidSid(owner)) return false;
    if (IsWellKnown(owner, WinBuiltinAdministratorsSid) || IsWellKnown(owner, WinLocalSystemSid) ||
        IsTrustedInstaller(owner))
        return true;
    return ownDefaultOwner && IsValidSid(ownDefaultOwner) && EqualSid(owner, ownDefaultOwner);
}

bool OwnDefaultOwner(std::vector<BYTE>& sid) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
    UniqueHandle owned(token);
    // Wine makes every file of its Unix user owned by the token's user,
    // whatever the token's default owner is: under Wine only, that user is
    // who owns what this process creates.
    const TOKEN_INFORMATION_CLASS asked = RunningUnderWine() ? TokenUser : TokenOwner;
    DWORD size = 0;
    GetTokenInformation(token, asked, nullptr, 0, &size);
    if (size == 0) return false;
    std::vector<BYTE> buffer(size);
    if (!GetTokenInformation(token, asked, buffer.data(), size, &size)) return false;
    PSID owner = asked == TokenUser ? reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid
                                    : reinterpret_cast<TOKEN_OWNER*>(buffer.data())->Owner;
    const BYTE* bytes = static_cast<const BYTE*>(owner);
    sid.assign(bytes, bytes + GetLengthSid(owner));
    return true;
}

bool IsOwnedByAdministrators(HANDLE handle) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                        &descriptor) != ERROR_SUCCESS)
        return false;
    LocalMemory owned(descriptor);
    std::vector<BYTE> own;
    OwnDefaultOwner(own);
    return IsTrustedOwnerSid(owner, own.empty() ? nullptr : own.data());
}

namespace {

// True when the descriptor has an untrusted owner, no DACL, an entry that is
// not understood, or an entry allowing someone other than a trusted owner
// (or CREATOR OWNER, which passes rights on only to whoever may create an
// entry in the first place) any of the rights; inherit-only entries count
// only when countPassedOn.
bool GrantsOthers(PSECURITY_DESCRIPTOR descriptor, PSID ownDefaultOwner, DWORD rights, bool countPassedOn) {
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    if (!GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) || !IsTrustedOwnerSid(owner, ownDefaultOwner))
        return true;
    BOOL present = FALSE;
    PACL dacl = nullptr;
    if (!GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted)) return true;
    if (!present || !dacl) return true;  // no DACL: everyone may do everything
    ACL_SIZE_INFORMATION sizes{};
    if (!GetAclInformation(dacl, &sizes, sizeof(sizes), AclSizeInformation)) return true;
    for (DWORD index = 0; index < sizes.AceCount; ++index) {
        ACE_HEADER* ace = nullptr;
        if (!GetAce(dacl, index, reinterpret_cast<void**>(&ace))) return true;
        if (ace->AceType != ACCESS_ALLOWED_ACE_TYPE) {
            // Denials take nothing away from what the allowed entries give;
            // object and callback entries are not understood here.
            if (ace->AceType == ACCESS_DENIED_ACE_TYPE) continue;
            return true;
        }
        if (!countPassedOn && (ace->AceFlags & INHERIT_ONLY_ACE)) continue;
        auto* allowed = reinterpret_cast<ACCESS_ALLOWED_ACE*>(ace);
        PSID sid = &allowed->SidStart;
        if (!(allowed->Mask & rights)) continue;
        if (IsTrustedOwnerSid(sid, ownDefaultOwner) || IsWellKnown(sid, WinCreatorOwnerSid)) continue;
        return true;
    }
    return false;
}

}  // namespace

bool IsWritableByOthers(PSECURITY_DESCRIPTOR descriptor, PSID ownDefaultOwner) {
    return GrantsOthers(descriptor, ownDefaultOwner, kChangingRights, true);
}

bool LetsOthersChangeTheWay(PSECURITY_DESCRIPTOR descriptor, bool driveRoot, PSID ownDefaultOwner) {
    const DWORD takingRights =
        FILE_DELETE_CHILD | WRITE_DAC | WRITE_OWNER | GENERIC_ALL | (driveRoot ? 0 : static_cast<DWORD>(DELETE));
    return GrantsOthers(descriptor, ownDefaultOwner, takingRights, false);
}

namespace {

// A check on an opened entry's own owner and DACL (READ_CONTROL), with this
// process's default owner trusted; unreadable is the answer when the
// descriptor cannot be read.
bool CheckOwnerAndDacl(HANDLE entry, const std::function<bool(PSECURITY_DESCRIPTOR, PSID)>& check, bool unreadable) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(entry, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr,
                        nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
        return unreadable;
    LocalMemory owned(descriptor);
    std::vector<BYTE> own;
    OwnDefaultOwner(own);
    return check(descriptor, own.empty() ? nullptr : own.data());
}

}  // namespace

bool FolderLetsOthersChangeTheWay(const CheckedFolder& folder) {
    if (!folder) return true;
    const bool driveRoot = folder.IsDriveRoot();
    return CheckOwnerAndDacl(
        folder.Handle(),
        [driveRoot](PSECURITY_DESCRIPTOR descriptor, PSID own) { return LetsOthersChangeTheWay(descriptor, driveRoot, own); },
        true);
}

bool FolderIsWritableByOthers(HANDLE folder) {
    return CheckOwnerAndDacl(folder, IsWritableByOthers, true);
}

bool DescriptorProtectionIsKept() {
    return !RunningUnderWine();
}

bool IsAdminOnlyFileDescriptor(PSECURITY_DESCRIPTOR descriptor, PSID ownDefaultOwner, bool protectionKept) {
    if (!descriptor || !IsValidSecurityDescriptor(descriptor)) return false;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if (!GetSecurityDescriptorControl(descriptor, &control, &revision)) return false;
    // An access list its folder passes on to it is the folder's, which others may change.
    if (protectionKept && !(control & SE_DACL_PROTECTED)) return false;
    return !IsWritableByOthers(descriptor, ownDefaultOwner);
}

bool IsAdminOnlyFile(HANDLE file) {
    return CheckOwnerAndDacl(
        file,
        [](PSECURITY_DESCRIPTOR descriptor, PSID own) {
            return IsAdminOnlyFileDescriptor(descriptor, own, DescriptorProtectionIsKept());
        },
        false);
}

AdminFileRead ReadAdminOnlyFileIn(const CheckedFolder& folder, const std::wstring& name, size_t largest,
                                  std::string& bytes) {
    if (!folder) return AdminFileRead::Failed;
    UniqueHandle file = OpenChildWithoutFollowing(folder.Handle(), name, GENERIC_READ | READ_CONTROL);
    if (!file) {
        const DWORD error = GetLastError();
        // Something there that cannot be read (held, or its access list shuts administrators out) is no file of theirs.
        if (OpenChildWithoutFollowing(folder.Handle(), name, FILE_READ_ATTRIBUTES)) return AdminFileRead::NotAdminOnly;
        return (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) ? AdminFileRead::Missing
                                                                                : AdminFileRead::Failed;
    }
    const DWORD attributes = AttributesOfHandle(file.Get());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
        return AdminFileRead::NotAdminOnly;
    // Under Wine the handle is of what a link leads to; the name still shows the link.
    if (RunningUnderWine() && IsLinkAttributes(GetFileAttributesW(LongFormOf(folder.PathOf(name)).c_str())))
        return AdminFileRead::NotAdminOnly;
    if (LinkCountOfHandle(file.Get()) != 1 || !IsAdminOnlyFile(file.Get())) return AdminFileRead::NotAdminOnly;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.Get(), &size) || size.QuadPart < 0) return AdminFileRead::Failed;
    if (static_cast<ULONGLONG>(size.QuadPart) > largest) return AdminFileRead::TooLarge;
    std::string read(static_cast<size_t>(size.QuadPart), '\0');
    DWORD got = 0;
    if (!read.empty() && (!ReadFile(file.Get(), &read[0], static_cast<DWORD>(read.size()), &got, nullptr) ||
                          got != read.size()))
        return AdminFileRead::Failed;
    bytes.swap(read);
    return AdminFileRead::Read;
}

bool ReadWholeAdministratorsFile(const std::wstring& path, size_t largest, std::string& bytes) {
    const std::wstring full = LongFormOf(path);
    const size_t slash = full.find_last_of(L'\\');
    if (slash == std::wstring::npos || slash + 1 == full.size() || slash < 6) return false;
    const CheckedFolder folder = CheckedFolder::Open(slash == 6 ? full.substr(0, 7) : full.substr(0, slash));
    return ReadAdminOnlyFileIn(folder, full.substr(slash + 1), largest, bytes) == AdminFileRead::Read;
}
