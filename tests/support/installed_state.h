// What an installation registers with Windows, declared once for every test
// that installs: application path, uninstall entry, URL protocol, shortcuts.
#pragma once

#include <string>
#include <vector>

#include "machine_state.h"

enum class InstallKind {
    Silent,    // without the URL protocol
    Windowed,  // with it
};

// Adds the registration of an installation into installFolder (with its
// trailing backslash) to a declared state; chinese selects the shortcut names.
void ExpectRegistration(MachineState& state, const std::wstring& installFolder, InstallKind kind, bool chinese);

// The firewall entries the setup log records for the sample payload: the
// launcher and the seven companion programs, "Hallkit_Vast.exe" not shipped.
std::vector<std::string> FirewallLogLines(const std::wstring& installFolder);

// The shortcut files' folders.
std::wstring CommonDesktop();
std::wstring UserDesktop();
std::wstring StartMenuFolder();  // the all-users programs folder + "\Kestrano"
