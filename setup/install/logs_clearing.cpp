#include "logs_clearing.h"

#include <windows.h>

#include <algorithm>

#include "foundation/client_contract.h"
#include "foundation/file_handles.h"
#include "foundation/log.h"
#include "foundation/removal.h"

namespace {

bool StartsWithIgnoringCase(const std::wstring& text, const wchar_t* prefix) {
    const size_t length = wcslen(prefix);
    return text.size() >= length && _wcsnicmp(text.c_str(), prefix, length) == 0;
}

bool EndsWithIgnoringCase(const std::wstring& text, const wchar_t* suffix) {
    const size_t length = wcslen(suffix);
    return text.size() >= length && _wcsicmp(text.c_str() + text.size() - length, suffix) == 0;
}

}  // namespace

bool IsProgramLogName(const std::wstring& name) {
    return (StartsWithIgnoringCase(name, L"KestranoSetup_") || StartsWithIgnoringCase(name, L"KestranoUninstall_")) &&
           EndsWithIgnoringCase(name, L".log");
}

std::vector<std::wstring> LogsFolderEntriesToRemove(std::vector<LogsFolderEntry> entries) {
    std::stable_sort(entries.begin(), entries.end(), [](const LogsFolderEntry& a, const LogsFolderEntry& b) {
        return a.lastWrite > b.lastWrite;
    });
    std::vector<std::wstring> removed;
    size_t kept = 0;
    for (const LogsFolderEntry& entry : entries) {
        if (entry.plainFile && IsProgramLogName(entry.name) && kept < kKeptProgramLogs) {
            ++kept;
            continue;
        }
        removed.push_back(entry.name);
    }
    return removed;
}

void ClearLogsFolder(const CheckedFolder& dataRoot) {
    CheckedFolder logs = dataRoot.OpenChild(kLogsFolderName);
    if (!logs) {
        // Missing, or a link or a file at its name: that goes, never followed.
        if (logs.Refusal() != FolderRefusal::Missing) CrtRecurseRemoveDirectory(dataRoot, kLogsFolderName, kRemoveFilesAndFolders);
        return;
    }
    std::vector<FolderEntry> listed;
    if (!ListFolderByHandle(logs.Handle(), listed)) return;
    std::vector<LogsFolderEntry> entries;
    for (const FolderEntry& entry : listed) {
        unsigned long long lastWrite = 0;
        const bool plain = !(entry.attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
        if (plain) {
            UniqueHandle file = OpenChildWithoutFollowing(logs.Handle(), entry.name, FILE_READ_ATTRIBUTES);
            FILE_BASIC_INFO info{};
            if (file && GetFileInformationByHandleEx(file.Get(), FileBasicInfo, &info, sizeof(info)))
                lastWrite = static_cast<unsigned long long>(info.LastWriteTime.QuadPart);
        }
        entries.push_back(LogsFolderEntry{entry.name, plain, lastWrite});
    }
    const std::vector<std::wstring> removed = LogsFolderEntriesToRemove(entries);
    size_t kept = entries.size() - removed.size();
    for (const std::wstring& name : removed) {
        for (const FolderEntry& entry : listed)
            if (entry.name == name) RemoveListedEntryOf(logs, entry, kRemoveFilesAndFolders);
    }
    WriteLog(3, L"cleared the logs folder; kept %d of the programs' own logs", static_cast<int>(kept));
}
