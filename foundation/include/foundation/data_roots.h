// The client's two data roots as checked folders, for the elevated programs
// that clear and remove what is in them: the account's "KestranoData" in its
// roaming application data, reached from the account's profile folder, and
// the all-users "KestranoData" in ProgramData, each reached one name at a time
// without following a link. A root that is no such folder is left alone, with
// a log line saying why.
#pragma once

#include <windows.h>

#include <string>

#include "foundation/checked_folder.h"

// The account's data root. Invalid (logged, unless it is simply not there)
// when the account's application-data folder is not inside its profile (the
// account's own settings name that folder), or a link stands on the way.
CheckedFolder OpenUserDataRoot(DWORD access = 0);
// The all-users data root. Invalid (logged, unless it is simply not there)
// when it is a link, a link stands on the way, or someone other than the
// administrators owns it: anyone may make folders in ProgramData.
CheckedFolder OpenCommonDataRoot(DWORD access = 0);
// The same rule for the all-users client folder "Kestrano" in ProgramData,
// which the uninstaller removes.
CheckedFolder OpenCommonClientFolder(DWORD access = 0);
// The ProgramData folder itself, as Windows names it.
CheckedFolder OpenProgramData(DWORD access = 0);

// The decision behind OpenUserDataRoot: the path of the application-data
// folder relative to the profile ("AppData\Roaming"); empty when it is not
// strictly inside the profile. Both are full paths.
std::wstring AppDataInsideProfile(const std::wstring& appData, const std::wstring& profile);
