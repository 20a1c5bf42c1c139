// The administrator's choices a deployment ("/S") records for the runs after
// it: "/nodesktopshortcut" is kept as the REG_DWORD value "NoDesktopShortcut"
// (1) of the uninstall entry, so that the updater's road and the installer
// window leave the desktop link out too. Each "/S" records its own choices
// afresh (without the switch the value goes); the registration keeps the
// value when it writes the entry again, and the removal of the entry takes it.
#pragma once

#include "foundation/command_line.h"

inline constexpr wchar_t kRecordedNoDesktopShortcut[] = L"NoDesktopShortcut";
// The entry's values that hold recorded choices.
inline constexpr const wchar_t* kRecordedChoiceNames[] = {kRecordedNoDesktopShortcut};

// Writes the choices of this "/S" into the uninstall entry; false (logged,
// with the Windows error) when one could not be written.
bool RecordDeploymentChoices(const ProgramSwitches& switches);
// True when the last "/S" was given "/nodesktopshortcut".
bool RecordedNoDesktopShortcut();
