// The start of the setup program: the switches, the log, the single-instance
// lock, the rights check, whether a window can be seen, and the choice of road.
#pragma once

#include <windows.h>
#include <string>

#include "foundation/command_line.h"

enum class SetupRoad {
    RefuseSilently,     // no rights, for the updater: it is told of the failure
    RefuseWithMessage,  // no rights: a message asks for an administrator account
    InstallSilently,    // for the updater, without any window
    ShowWindow,         // the installer window
    RefuseDeployment,   // no rights, for a deployment tool: exit code only
    InstallForDeployment,  // "/S": the window's installation without the window
    RefuseWithoutDesktop,  // the window where no one sees it (system account, session 0): exit code only
    RefuseUpdaterAsSystem, // "/Silentinstall" as the system account with nothing installed: the updater is told
};

// What decides the road.
struct SetupFacts {
    bool admin = true;
    bool uacEnabled = true;
    bool updater = false;            // "/Silentinstall"
    bool deploy = false;             // "/S"
    bool canShowWindow = true;       // a desktop someone sees (foundation/desktop_session.h)
    bool systemAccount = false;      // runs as LocalSystem
    bool installedOnRecord = true;   // the uninstall entry names an install folder that is there
};

// True when the command line holds "/Silentinstall" anywhere (case-sensitive).
bool HasSilentSwitch(const wchar_t* commandLine);
// True when User Account Control is on: "EnableLUA" is 1 or missing.
bool IsSystemUACEnable();
// The road for the facts: the updater's ("/Silentinstall", which wins), the
// deployment's ("/S"), else the window's; each refused without rights. The
// window is never chosen where no one could see it or its messages; the
// updater's road as the system account with nothing installed would install
// into the system account's profile, and is refused.
SetupRoad ChooseSetupRoad(const SetupFacts& facts);
SetupRoad ChooseSetupRoad(bool admin, bool uacEnabled, bool silent, bool deploy = false);
// Takes a road (the refusal message, the silent installation, the deployment
// installation or the window); the program's exit code.
int TakeSetupRoad(SetupRoad road, HINSTANCE instance, const ProgramSwitches& switches = ProgramSwitches());
// The refusal texts, by language.
const wchar_t* AdminRequiredText(bool chinese);
const wchar_t* AdminRequiredCaption(bool chinese);
// The whole entry; the program's exit code (foundation/exit_codes.h): 0 on
// the updater's road whatever happened, as the updater expects.
int RunSetupEntry(HINSTANCE instance, const wchar_t* commandLine);
// The log file name for this run: "KestranoSetup_<pid>_<ticks>.log" in the logs folder.
std::wstring SetupLogPath();
