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

// The programs of the shipped payload that become firewall entries, in the
// order they are added: the launcher and the seven companion programs
// ("Hallkit_Vast.exe" is not shipped).
struct FirewallProgram {
    const wchar_t* entryName;
    const wchar_t* relativePath;  // under the install folder
};
const std::vector<FirewallProgram>& ShippedFirewallPrograms();

// The firewall entries the setup log records for them.
std::vector<std::string> FirewallLogLines(const std::wstring& installFolder);

// The shortcut files' folders.
std::wstring CommonDesktop();
std::wstring UserDesktop();
std::wstring StartMenuFolder();  // the all-users programs folder + "\Kestrano"
