// What both programs rely on of the installed client, in one place: its
// programs and windows, the registry keys that name it, the folders it keeps
// its data in, and the lists of programs each program ends or waits for. The
// setup program writes what the uninstaller removes; neither keeps a copy.
#pragma once

#include <windows.h>

// The client's programs and windows.
inline constexpr wchar_t kClientExeName[] = L"Kestrano.exe";
inline constexpr wchar_t kLauncherExeName[] = L"Launch.exe";
inline constexpr wchar_t kUninstallerExeName[] = L"uninst.exe";
inline constexpr wchar_t kClientMainWindowClass[] = L"Kestrano_UIMainFrame";
inline constexpr wchar_t kClientLoginWindowClass[] = L"Kestrano_LoginWindow";
inline constexpr wchar_t kUpdaterWindowTitle[] = L"Kestrano_Update_MainWindow";
// Registered window message carrying a silent installation's result to the updater.
inline constexpr wchar_t kUpdaterResultMessageName[] = L"Kestrano{3E5A9B14-6D2F-4C81-B7A0-52F19C3D8E47}";

// Registry keys under HKEY_LOCAL_MACHINE (the 32-bit view, foundation/registry_view.h).
// The uninstall entry: the installation on record ("InstallPath", "DisplayVersion", ...).
inline constexpr wchar_t kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Kestrano";
// The application path the setup program writes (it names the launcher).
inline constexpr wchar_t kAppPathKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Kestrano.exe";
// The application path under the launcher's own name, which earlier setups wrote.
inline constexpr wchar_t kLauncherAppPathKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Launch.exe";
// The URL protocol "Kestrano:" (it starts the launcher).
inline constexpr wchar_t kUrlProtocolKey[] = L"SOFTWARE\\Classes\\Kestrano";
// The autostart key of earlier versions.
inline constexpr wchar_t kAutostartKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run\\Kestrano";

// The data folders: "KestranoData" in the account's roaming application data
// and in ProgramData, with the account's subfolders and files, and the
// all-users client folder "Kestrano" in ProgramData.
inline constexpr wchar_t kDataFolderName[] = L"KestranoData";
inline constexpr wchar_t kCommonClientFolderName[] = L"Kestrano";
inline constexpr const wchar_t* kClientDataSubfolders[] = {L"Cache", L"upload", L"update"};
inline constexpr wchar_t kLogsFolderName[] = L"logs";
inline constexpr wchar_t kConfigIniName[] = L"config.ini";
inline constexpr wchar_t kTestModeIniName[] = L"testmode.ini";
inline constexpr wchar_t kCommonHtmlFolderName[] = L"html";

// The desktop links either language's installation made.
inline constexpr const wchar_t* kDesktopLinkNames[] = {L"Kestrano.lnk", L"岚雀外教.lnk"};

// The client's programs the setup program ends before it installs, in order
// (from the folder on record and the one installed into; "Kestrano.exe"
// anywhere).
inline constexpr const wchar_t* kProgramsEndedBySetup[] = {
    L"Launch.exe",      L"Update.exe", L"Report.exe",           L"Kestrano.exe",     L"HallkitMedia.exe",
    L"PxScreenRec.exe", L"rdwk34.exe", L"HallkitScreenShare.exe", L"Hallkit_Vast.exe",
};
// The client's programs the uninstaller ends before it removes the files.
inline constexpr const wchar_t* kProgramsEndedByUninstaller[] = {L"Update.exe", L"Launch.exe", L"Kestrano.exe",
                                                                 L"Report.exe"};
// The client's programs whose running makes the uninstaller's window warn first.
inline constexpr const wchar_t* kProgramsTheUninstallerWarnsOf[] = {L"Launch.exe", L"Update.exe", L"Kestrano.exe"};
