#include "foundation/acl.h"

#include "foundation/file_handles.h"
#include "foundation/handles.h"
#include "foundation/host_quirks.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/processes.h"
#include "foundation/protected_folders.h"

namespace {

// The SID an access-allowed or access-denied entry is for; null for other entry types.
PSID AceSid(ACE_HEADER* ace) {
    switch (ace->AceType) {
        case ACCESS_ALLOWED_ACE_TYPE:
            return &reinterpret_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart;
        case ACCESS_DENIED_ACE_TYPE:
            return &reinterpret_cast<ACCESS_DENIED_ACE*>(ace)->SidStart;
        case SYSTEM_AUDIT_ACE_TYPE:
            return &reinterpret_cast<SYSTEM_AUDIT_ACE*>(ace)->SidStart;
        default:
            return nullptr;
    }
}

// True when the path or a folder above it, up to the data root's parent, is a
// link: a junction planted in the user's own folders could lead the grant to
// the program folder.
bool PassesThroughLink(const wchar_t* path) {
    std::wstring part = NormaliseFolderPath(path);
    const std::wstring root = NormaliseFolderPath(GetUserDataDir(false).c_str());
    while (part.size() >= root.size()) {
        DWORD attributes = GetFileAttributesW(part.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return true;
        size_t slash = part.find_last_of(L'\\');
        if (slash == std::wstring::npos) break;
        part.resize(slash);
    }
    return false;
}

}  // namespace

bool LookupUsersSid(std::vector<BYTE>& sid) {
    DWORD sidSize = 0, domainSize = 0;
    SID_NAME_USE use;
    LookupAccountNameW(nullptr, L"Users", nullptr, &sidSize, nullptr, &domainSize, &use);
    if (sidSize == 0) return false;
    sid.assign(sidSize, 0);
    std::vector<wchar_t> domain(domainSize + 1);
    return LookupAccountNameW(nullptr, L"Users", sid.data(), &sidSize, domain.data(), &domainSize, &use) != FALSE;
}

bool OwnUserSid(std::vector<BYTE>& sid) {
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return false;
    UniqueHandle token(raw);
    DWORD size = 0;
    GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &size);
    if (size == 0) return false;
    std::vector<BYTE> buffer(size);
    if (!GetTokenInformation(token.Get(), TokenUser, buffer.data(), size, &size)) return false;
    PSID user = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
    const BYTE* bytes = static_cast<const BYTE*>(user);
    sid.assign(bytes, bytes + GetLengthSid(user));
    return true;
}

bool BuildDataGrantDescriptor(PSECURITY_DESCRIPTOR oldDescriptor, PSID ownUserSid, PSID usersSid,
                              std::vector<BYTE>& newDescriptor) {
    return BuildGrantDescriptor(oldDescriptor, ownUserSid, kDataModifyRights, {usersSid}, newDescriptor);
}

bool BuildGrantDescriptor(PSECURITY_DESCRIPTOR oldDescriptor, PSID grantedSid, DWORD mask,
                          const std::vector<PSID>& alsoDropped, std::vector<BYTE>& newDescriptor) {
    PSID usersSid = grantedSid;
    BOOL present = FALSE, defaulted = FALSE;
    PACL oldAcl = nullptr;
    if (!GetSecurityDescriptorDacl(oldDescriptor, &present, &oldAcl, &defaulted)) return false;
    if (!present) oldAcl = nullptr;

    ACL_SIZE_INFORMATION sizeInfo{0, 0, sizeof(ACL)};
    if (oldAcl && !GetAclInformation(oldAcl, &sizeInfo, sizeof(sizeInfo), AclSizeInformation)) return false;

    DWORD newSize = sizeInfo.AclBytesInUse + sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + GetLengthSid(usersSid);
    std::vector<BYTE> aclBuffer(newSize, 0);
    PACL newAcl = reinterpret_cast<PACL>(aclBuffer.data());
    if (!InitializeAcl(newAcl, newSize, ACL_REVISION)) return false;

    DWORD index = 0;
    DWORD count = oldAcl ? sizeInfo.AceCount : 0;
    // Explicit entries, without those for the same SID.
    for (; index < count; ++index) {
        ACE_HEADER* ace = nullptr;
        if (!GetAce(oldAcl, index, reinterpret_cast<void**>(&ace))) return false;
        if (ace->AceFlags & INHERITED_ACE) break;
        PSID sid = AceSid(ace);
        if (sid && EqualSid(sid, usersSid)) continue;
        bool dropped = false;
        for (PSID other : alsoDropped) dropped = dropped || (sid && other && EqualSid(sid, other));
        if (dropped) continue;
        if (!AddAce(newAcl, ACL_REVISION, MAXDWORD, ace, ace->AceSize)) return false;
    }
    if (!AddAccessAllowedAceEx(newAcl, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, mask, usersSid)) {
        return false;
    }
    // The inherited entries, in their order.
    for (; index < count; ++index) {
        ACE_HEADER* ace = nullptr;
        if (!GetAce(oldAcl, index, reinterpret_cast<void**>(&ace))) return false;
        if (!AddAce(newAcl, ACL_REVISION, MAXDWORD, ace, ace->AceSize)) return false;
    }

    SECURITY_DESCRIPTOR absolute;
    if (!InitializeSecurityDescriptor(&absolute, SECURITY_DESCRIPTOR_REVISION)) return false;
    if (!SetSecurityDescriptorDacl(&absolute, TRUE, newAcl, FALSE)) return false;

    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if (!GetSecurityDescriptorControl(oldDescriptor, &control, &revision)) return false;
    if (control & SE_DACL_AUTO_INHERITED) {
        SECURITY_DESCRIPTOR_CONTROL bits = SE_DACL_AUTO_INHERIT_REQ | SE_DACL_AUTO_INHERITED;
        if (!SetSecurityDescriptorControl(&absolute, bits, bits)) return false;
    } else if (control & SE_DACL_PROTECTED) {
        if (!SetSecurityDescriptorControl(&absolute, SE_DACL_PROTECTED, SE_DACL_PROTECTED)) return false;
    }

    DWORD relativeSize = 0;
    MakeSelfRelativeSD(&absolute, nullptr, &relativeSize);
    if (relativeSize == 0) return false;
    newDescriptor.assign(relativeSize, 0);
    return MakeSelfRelativeSD(&absolute, newDescriptor.data(), &relativeSize) != FALSE;
}

bool IsInsideUserDataRoot(const wchar_t* path) {
    if (!path) return false;
    const std::wstring root = GetUserDataDir(false);
    return IsSameFolder(path, root) || IsPathInsideFolder(path, root);
}

bool GrantUsersFullAccess(const wchar_t* path) {
    if (!path) return false;
    if (!IsInsideUserDataRoot(path) || PassesThroughLink(path)) {
        WriteLog(3, L"GrantUsersFullAccess refused %s: outside the per-user data folder", path);
        return false;
    }
    // The entry itself, never what a link leads to, and changed through this
    // handle only: a link or a second name swapped in after a check by path
    // would carry the grant elsewhere.
    UniqueHandle entry = OpenWithoutFollowing(path, READ_CONTROL | WRITE_DAC | FILE_READ_ATTRIBUTES);
    if (!entry) return false;
    return GrantUsersFullAccessByHandle(entry.Get(), path);
}

bool GrantUsersFullAccessByHandle(HANDLE entry, const wchar_t* path) {
    if (!IsGrantableEntry(entry, path)) {
        WriteLog(3, L"GrantUsersFullAccess refused %s: outside the per-user data folder", path);
        return false;
    }
    // The account whose data it is, not every local user: the client runs as
    // that account, and other accounts reach the folder through bypass-traverse.
    std::vector<BYTE> usersSid, ownSid;
    if (!LookupUsersSid(usersSid) || !OwnUserSid(ownSid)) return false;

    DWORD needed = 0;
    GetKernelObjectSecurity(entry, DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
    if (needed == 0) return false;
    std::vector<BYTE> oldDescriptor(needed, 0);
    if (!GetKernelObjectSecurity(entry, DACL_SECURITY_INFORMATION, oldDescriptor.data(), needed, &needed))
        return false;

    std::vector<BYTE> newDescriptor;
    if (!BuildDataGrantDescriptor(oldDescriptor.data(), ownSid.data(), usersSid.data(), newDescriptor)) return false;
    return SetKernelObjectSecurity(entry, DACL_SECURITY_INFORMATION, newDescriptor.data()) != FALSE;
}

bool IsGrantableEntry(HANDLE entry, const wchar_t* path) {
    const DWORD attributes = AttributesOfHandle(entry);
    if (attributes == INVALID_FILE_ATTRIBUTES || IsLinkAttributes(attributes)) return false;
    if (RunningUnderWine() && IsLinkAttributes(GetFileAttributesW(LongFormOf(path).c_str()))) return false;
    // A file with a second name may be another file's name planted here.
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) && LinkCountOfHandle(entry) != 1) return false;
    // Where it really is: in the data root of this account, which is never
    // below the Windows folder (the system account's profile is).
    const std::wstring finalPath = FinalPathOfHandle(entry);
    if (finalPath.empty()) return false;
    const std::wstring normalised = NormaliseFolderPath(finalPath.c_str());
    if (normalised.empty() || IsInsideWindowsFolder(normalised)) return false;
    return IsInsideUserDataRoot(normalised.c_str());
}
