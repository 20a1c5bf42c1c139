#include "install_target.h"

#include <vector>

#include "foundation/folder_security.h"
#include "foundation/host_quirks.h"
#include "foundation/log.h"
#include "foundation/log_plain_copy.h"
#include "foundation/product.h"
#include "foundation/protected_folders.h"

namespace {

// The drive path of a final path: "\\?\C:\a" becomes "C:\a\".
std::wstring RegisteredForm(const std::wstring& finalPath) {
    std::wstring path = finalPath.compare(0, 4, L"\\\\?\\") == 0 ? finalPath.substr(4) : finalPath;
    if (path.empty() || path.back() != L'\\') path += L'\\';
    return path;
}

}  // namespace

std::wstring InstallTarget::CompletedFolder(const std::wstring& chosen) {
    std::wstring path = chosen;
    if (!path.empty() && path.back() != L'\\') path += L'\\';
    const size_t completion = wcslen(kProductFolderCompletion);
    const bool completed = path.size() > completion && path[path.size() - completion - 1] == L'\\' &&
                           _wcsicmp(path.c_str() + path.size() - completion, kProductFolderCompletion) == 0;
    if (!completed) path += kProductFolderCompletion;
    return path;
}

FolderCheck CheckWayOf(const std::vector<CheckedFolder>& way, const CheckedFolder& folder) {
    for (const CheckedFolder& above : way) {
        if (FolderLetsOthersChangeTheWay(above)) {
            WriteLog(3, L"install folder refused: someone other than the administrators can change %s, on the way to it",
                     above.FinalPath().c_str());
            return FolderCheck::NotAdminOnly;
        }
    }
    if (folder && FolderIsWritableByOthers(folder.Handle())) {
        WriteLog(3, L"install folder refused, someone other than the administrators owns it or can change it: %s",
                 folder.FinalPath().c_str());
        return FolderCheck::NotAdminOnly;
    }
    return FolderCheck::Accepted;
}

FolderCheck InstallTarget::Prepare(const std::wstring& folder, bool usersOwn) {
    Release();
    std::wstring normalised = NormaliseFolderPath(folder.c_str());
    if (normalised.empty()) normalised = folder;
    if (IsProtectedFolder(normalised.c_str())) {
        WriteLog(3, L"install folder refused: %s is a drive root, a system or profile folder, or in the Windows folder",
                 folder.c_str());
        return FolderCheck::Protected;
    }
    std::vector<std::wstring> missing;
    std::vector<CheckedFolder> way;
    CheckedFolder deepest = CheckedFolder::OpenDeepest(folder, missing, kFolderAccess, &way);
    if (!deepest) {
        WriteLog(3, L"install folder refused, a link or a file stands on the way to %s", folder.c_str());
        return deepest.Refusal() == FolderRefusal::NotAFolder ? FolderCheck::NotCreatable : FolderCheck::NotAdminOnly;
    }
    if (missing.empty()) {
        // The folder is there: it and the whole way to it are checked.
        if (!usersOwn) {
            const FolderCheck check = CheckWayOf(way, deepest);
            if (check != FolderCheck::Accepted) return check;
        }
        if (way.empty()) return FolderCheck::Protected;
        parent_ = std::move(way.back());
        folder_ = std::move(deepest);
    } else {
        // What is there is all on the way; the rest is made, relative to the
        // folder above, administrators-only.
        way.push_back(std::move(deepest));
        if (!usersOwn) {
            const FolderCheck check = CheckWayOf(way, CheckedFolder());
            if (check != FolderCheck::Accepted) return check;
        }
        CheckedFolder above = std::move(way.back());
        for (size_t index = 0; index < missing.size(); ++index) {
            const bool last = index + 1 == missing.size();
            const DWORD access = last ? kFolderAccess : kParentAccess;
            CheckedFolder made = usersOwn ? CreateInheritingFolder(above, missing[index], access)
                                          : CreateAdminOnlyFolder(above, missing[index], access);
            // Wine run by an ordinary Unix user refuses some descriptors (it
            // turns them into Unix permission bits); there only, the folder is
            // made by handle with the security of the folder above.
            if (!made && !usersOwn && RunningUnderWine()) {
                made = CreateInheritingFolder(above, missing[index], access);
                if (made) WriteLog(3, L"install folder made under Wine without its own descriptor: %s",
                                   made.FinalPath().c_str());
            }
            if (!made) {
                // Made by someone else in the meantime: taken only as the checks allow.
                made = above.OpenChild(missing[index], access);
                if (made && !usersOwn && (last ? FolderIsWritableByOthers(made.Handle()) : FolderLetsOthersChangeTheWay(made))) {
                    WriteLog(3, L"install folder refused: %s was made by someone else meanwhile", made.FinalPath().c_str());
                    return FolderCheck::NotAdminOnly;
                }
            }
            if (!made) {
                WriteLog(3, L"the install folder %s could not be made: %s", folder.c_str(),
                         WindowsErrorText(GetLastError()).c_str());
                return FolderCheck::NotCreatable;
            }
            if (last) {
                parent_ = std::move(above);
                folder_ = std::move(made);
            } else {
                above = std::move(made);
            }
        }
    }
    path_ = RegisteredForm(folder_.FinalPath());
    return FolderCheck::Accepted;
}

bool InstallTarget::Reopen() {
    if (!parent_ || !folder_) return false;
    CheckedFolder now = parent_.OpenChild(folder_.Name(), kFolderAccess);
    if (!now) return false;
    if (IsSameEntry(now.Handle(), folder_.Handle())) return true;
    if (FolderIsWritableByOthers(now.Handle())) {
        WriteLog(3, L"install folder refused, someone other than the administrators owns it or can change it: %s",
                 now.FinalPath().c_str());
        return false;
    }
    folder_ = std::move(now);
    return true;
}

void InstallTarget::Release() {
    folder_.Close();
    parent_.Close();
    path_.clear();
}
