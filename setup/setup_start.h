// The start of the setup program: silent mode from the command line, the
// single-instance guard, the log, the rights check and the choice of road.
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
};

// True when the command line holds "/Silentinstall" anywhere (case-sensitive).
bool HasSilentSwitch(const wchar_t* commandLine);
// True when User Account Control is on: "EnableLUA" is 1 or missing.
bool IsSystemUACEnable();
// The road for the rights the program has and the mode it runs in: silent for
// the updater ("/Silentinstall", which wins), deploy for "/S".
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
