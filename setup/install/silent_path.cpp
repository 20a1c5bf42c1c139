// Where a silent installation goes: the existing install folder when its
// drive has room, else the fixed drive with the most free space.
#include <shlwapi.h>

#include <cwctype>

#include "foundation/file_handles.h"
#include "foundation/log.h"
#include "foundation/product.h"
#include "install_folder.h"
#include "install_manager.h"
#include "payload/payload_entries.h"

namespace {
constexpr ULONGLONG kMinimumFreeMB = 50;

std::wstring Trimmed(const std::wstring& text) {
    size_t first = 0, last = text.size();
    while (first < last && iswspace(text[first])) ++first;
    while (last > first && iswspace(text[last - 1])) --last;
    return text.substr(first, last - first);
}
}  // namespace

bool CKVInstallMgr::GetDiskFreeMB(const std::wstring& path, ULONGLONG& freeMB) {
    ULONGLONG freeBytes = 0;
    if (!GetDiskFreeBytes(path, freeBytes)) return false;
    freeMB = freeBytes >> 20;
    return true;
}

ULONGLONG CKVInstallMgr::NeededFreeBytes() {
    constexpr ULONGLONG kClusterSlack = 4096, kFolderRoom = 16ull << 20, kLeast = kMinimumFreeMB << 20;
    ULONGLONG bytes = 0, files = 0;
    if (!FindPayload() || !ReadPayloadUnpackedSize(payload_, bytes, files)) return kLeast;
    const ULONGLONG needed = bytes + files * kClusterSlack + kFolderRoom;
    return needed > kLeast ? needed : kLeast;
}

bool CKVInstallMgr::GetDiskFreeBytes(const std::wstring& path, ULONGLONG& freeBytes) {
    wchar_t root[MAX_PATH] = {};
    lstrcpynW(root, path.c_str(), MAX_PATH);
    PathStripToRootW(root);
    UINT previousMode = SetErrorMode(SEM_FAILCRITICALERRORS);
    ULARGE_INTEGER available{}, total{}, totalFree{};
    BOOL ok = drives_.getDiskFreeSpaceEx(root, &available, &total, &totalFree);
    SetErrorMode(previousMode);
    if (!ok) return false;
    freeBytes = totalFree.QuadPart;
    return true;
}

bool CKVInstallMgr::FindDriveWithMostSpace(std::wstring& driveRoot) {
    wchar_t roots[MAX_PATH] = {};
    if (drives_.getLogicalDriveStrings(MAX_PATH, roots) == 0) return false;
    const ULONGLONG neededMB = (NeededFreeBytes() + (1ull << 20) - 1) >> 20;
    ULONGLONG bestMB = 0;
    std::wstring best;
    for (const wchar_t* root = roots; *root; root += wcslen(root) + 1) {
        if (drives_.getDriveType(root) != DRIVE_FIXED) continue;
        ULONGLONG freeMB = 0;
        if (!GetDiskFreeMB(root, freeMB)) return false;
        if (freeMB >= bestMB) {  // the later drive wins a tie
            bestMB = freeMB;
            best = root;
        }
    }
    if (best.empty() || bestMB < neededMB) return false;
    driveRoot = best;
    return true;
}

bool CKVInstallMgr::PrepareSilentPath() {
    std::wstring folder = Trimmed(GetInstallPath());
    ULONGLONG freeBytes = 0;
    if (!GetDiskFreeBytes(folder, freeBytes)) return false;
    const ULONGLONG needed = NeededFreeBytes();
    if (freeBytes >= needed) return true;
    WriteLog(3, L"%s: %I64u bytes needed, %I64u free; the drive with the most room is taken", folder.c_str(), needed,
             freeBytes);
    std::wstring root;
    if (!FindDriveWithMostSpace(root)) return false;
    installFolder_ = root + kProductFolderCompletion;
    return true;
}

bool CKVInstallMgr::MakeSilentInstallFolder() {
    // The recorded folder goes through the same checks as any other: the
    // updater's road runs with administrator rights too.
    const FolderCheck check = PrepareInstallTarget(installFolder_);
    if (check == FolderCheck::Accepted) return true;
    WriteLog(3, L"the install folder %s cannot be used; nothing installed", installFolder_.c_str());
    return false;
}
