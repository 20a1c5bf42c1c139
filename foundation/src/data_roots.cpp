#include "foundation/data_roots.h"

#include <shlobj.h>

#include "foundation/client_contract.h"

#include "foundation/file_handles.h"
#include "foundation/folder_security.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/text.h"
#include "foundation/trusted_roots.h"

namespace {


const wchar_t* RefusalText(FolderRefusal refusal) {
    switch (refusal) {
        case FolderRefusal::Link:
            return L"a link";
        case FolderRefusal::NotAFolder:
            return L"a file";
        case FolderRefusal::PlaceUnknown:
            return L"not where it was looked for";
        default:
            return L"not there";
    }
}

// Opens the data folder below a root; logs why it is left unless it is missing.
CheckedFolder OpenDataFolderBelow(const CheckedFolder& root, const std::wstring& relative, DWORD access) {
    CheckedFolder data = root.OpenBelow(relative, access);
    if (!data && data.Refusal() != FolderRefusal::Missing)
        WriteLog(3, L"the data folder %s is left alone: it or a folder above it is %s", root.PathOf(relative).c_str(),
                 RefusalText(data.Refusal()));
    return data;
}

}  // namespace

std::wstring AppDataInsideProfile(const std::wstring& appData, const std::wstring& profile) {
    if (!IsFullDrivePathText(appData) || !IsFullDrivePathText(profile)) return {};
    std::wstring data = LongFormOf(appData), home = LongFormOf(profile);
    while (!data.empty() && data.back() == L'\\') data.pop_back();
    while (!home.empty() && home.back() == L'\\') home.pop_back();
    if (home.empty() || data.size() <= home.size() + 1 || data[home.size()] != L'\\') return {};
    if (!SamePath(data.substr(0, home.size()), home)) return {};
    const std::wstring relative = data.substr(home.size() + 1);
    for (size_t start = 0; start <= relative.size();) {
        size_t end = relative.find(L'\\', start);
        if (end == std::wstring::npos) end = relative.size();
        const std::wstring name = relative.substr(start, end - start);
        if (name.empty() || name == L"." || name == L"..") return {};
        start = end + 1;
    }
    return relative;
}

CheckedFolder OpenUserDataRoot(DWORD access) {
    const std::wstring profilePath = ShellFolderPathOf(CSIDL_PROFILE);
    const std::wstring appData = ShellFolderPathOf(CSIDL_APPDATA);
    const std::wstring relative = AppDataInsideProfile(appData, profilePath);
    if (relative.empty()) {
        WriteLog(3, L"the data folder in %s is left alone: that folder is not inside the profile %s", appData.c_str(),
                 profilePath.c_str());
        return CheckedFolder::Refused(FolderRefusal::PlaceUnknown);
    }
    const CheckedFolder profile = CheckedFolder::Open(profilePath);
    if (!profile) {
        WriteLog(3, L"the profile folder %s cannot be opened; its data folder is left alone", profilePath.c_str());
        return CheckedFolder::Refused(profile.Refusal());
    }
    return OpenDataFolderBelow(profile, relative + L"\\" + kDataFolderName, access);
}

CheckedFolder OpenProgramData(DWORD access) {
    const std::wstring programDataPath = ShellFolderPathOf(CSIDL_COMMON_APPDATA);
    CheckedFolder programData = CheckedFolder::Open(programDataPath, access);
    if (!programData)
        WriteLog(3, L"the all-users application-data folder %s cannot be opened", programDataPath.c_str());
    return programData;
}

namespace {

// A folder of ours in ProgramData, where anyone may make folders: taken only
// when it is a real folder that the administrators own.
CheckedFolder OpenAllUsersFolder(const wchar_t* name, DWORD access) {
    const CheckedFolder programData = OpenProgramData();
    if (!programData) return CheckedFolder::Refused(programData.Refusal());
    CheckedFolder data = OpenDataFolderBelow(programData, name, access);
    if (data && !IsOwnedByAdministrators(data.Handle())) {
        WriteLog(3, L"the data folder %s is left alone: someone other than the administrators owns it",
                 data.FinalPath().c_str());
        return CheckedFolder::Refused(FolderRefusal::PlaceUnknown);
    }
    return data;
}

}  // namespace

CheckedFolder OpenCommonDataRoot(DWORD access) {
    return OpenAllUsersFolder(kDataFolderName, access);
}

CheckedFolder OpenCommonClientFolder(DWORD access) {
    return OpenAllUsersFolder(kCommonClientFolderName, access);
}
