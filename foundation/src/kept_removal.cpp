#include "foundation/kept_removal.h"

#include <windows.h>

#include "foundation/file_handles.h"
#include "foundation/install_journal.h"
#include "foundation/log.h"
#include "foundation/removal.h"

namespace {

std::wstring LastPartOf(std::wstring path) {
    while (!path.empty() && path.back() == L'\\') path.pop_back();
    const size_t slash = path.rfind(L'\\');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// A place as the log shows it: without the "\\?\" of the long form.
std::wstring ShownPath(const std::wstring& path) {
    return path.compare(0, 4, L"\\\\?\\") == 0 ? path.substr(4) : path;
}

}  // namespace

bool DeleteInstallJournalIn(const CheckedFolder& parent, const std::wstring& installFolderName) {
    if (!parent) return false;
    const std::wstring name = LastPartOf(JournalPathFor(installFolderName));
    UniqueHandle journal =
        OpenChildToDelete(parent.Handle(), parent.FinalPath(), name, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | DELETE);
    if (!journal) {
        // Not there, or held without sharing its deletion.
        return !OpenChildWithoutFollowing(parent.Handle(), name, FILE_READ_ATTRIBUTES);
    }
    if (IsRealFolderAttributes(AttributesOfHandle(journal.Get()))) return false;
    // A link at the journal's name goes as a link.
    ClearReadOnlyByHandle(journal.Get());
    return DeleteByHandle(journal.Get());
}

bool RemoveKeptInstallationIn(const CheckedFolder& parent, const std::wstring& installFolderName, bool logLeft) {
    if (!parent) return false;
    const std::wstring keptName = LastPartOf(KeptFolderFor(installFolderName));
    const std::wstring shown = ShownPath(parent.PathOf(keptName)) + L"\\";
    UniqueHandle look = OpenChildWithoutFollowing(parent.Handle(), keptName, FILE_READ_ATTRIBUTES);
    if (look) {
        look.Reset();
        FolderEntry listed{keptName, FILE_ATTRIBUTE_DIRECTORY};
        RemoveListedEntryOf(parent, listed, kRemoveFilesAndFolders);
        if (OpenChildWithoutFollowing(parent.Handle(), keptName, FILE_READ_ATTRIBUTES)) {
            if (logLeft)
                WriteLog(3, L"could not remove all of the earlier installation kept aside in %s; the next run removes "
                            L"the rest",
                         shown.c_str());
            return false;
        }
        WriteLog(3, L"removed the earlier installation kept aside in %s", shown.c_str());
    }
    DeleteInstallJournalIn(parent, installFolderName);
    return true;
}
