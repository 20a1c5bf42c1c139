#include "installed_state.h"

#include "foundation/paths.h"
#include "test_files.h"

namespace {
constexpr wchar_t kUninstall[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Kestrano";
constexpr wchar_t kAppPath[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Kestrano.exe";
constexpr wchar_t kProtocol[] = L"SOFTWARE\\Classes\\Kestrano";

// The host the build was given for "URLInfoAbout".
std::wstring AboutHost() {
    wchar_t host[256] = {};
    GetEnvironmentVariableW(L"KESTRANO_ABOUT_HOST", host, 256);
    return host;
}

std::string TodayPattern() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    char date[16];
    snprintf(date, sizeof(date), "%04d%02d%02d", now.wYear, now.wMonth, now.wDay);
    return std::string("^") + date + "[0-2][0-9][0-5][0-9]$";
}
}  // namespace

std::wstring CommonDesktop() {
    wchar_t folder[MAX_PATH] = {};
    GetCommonDesktopDir(folder);
    return folder;
}

std::wstring UserDesktop() {
    wchar_t folder[MAX_PATH] = {};
    GetUserDesktopDir(folder);
    return folder;
}

std::wstring StartMenuFolder() {
    wchar_t folder[MAX_PATH] = {};
    GetCommonProgramsDir(folder);
    return std::wstring(folder) + L"\\Kestrano";
}

void ExpectRegistration(MachineState& state, const std::wstring& installFolder, InstallKind kind, bool chinese) {
    const std::wstring launcher = installFolder + L"Launch.exe";
    const std::wstring uninstaller = installFolder + L"uninst.exe";
    const HKEY hklm = HKEY_LOCAL_MACHINE;

    state.registry.push_back({hklm, kAppPath, std::nullopt, launcher, ""});
    const std::pair<const wchar_t*, std::wstring> uninstallValues[] = {
        {L"DisplayName", L"Kestrano"},         {L"UninstallString", L"\"" + uninstaller + L"\""},   {L"DisplayIcon", launcher},
        {L"DisplayVersion", L"1.27.0.786"},    {L"URLInfoAbout", AboutHost()}, {L"Publisher", L"Kestrano Inc."},
        {L"InstallPath", installFolder},       {L"InstallLocation", installFolder},
    };
    for (const auto& value : uninstallValues) state.registry.push_back({hklm, kUninstall, value.first, value.second, ""});
    std::string today = TodayPattern();
    state.registry.push_back({hklm, kUninstall, std::wstring(L"InstallTime"), std::nullopt, today});
    // What deployment tools and Windows' list of programs read.
    state.registry.push_back(
        {hklm, kUninstall, std::wstring(L"QuietUninstallString"), L"\"" + uninstaller + L"\" /S", ""});
    state.registry.push_back({hklm, kUninstall, std::wstring(L"InstallDate"), std::nullopt, today.substr(0, 9) + "$"});
    state.registry.push_back({hklm, kUninstall, std::wstring(L"NoModify"), std::nullopt, "", 1});
    state.registry.push_back({hklm, kUninstall, std::wstring(L"NoRepair"), std::nullopt, "", 1});
    // The payload's files take more than 100 KB.
    state.registry.push_back({hklm, kUninstall, std::wstring(L"EstimatedSize"), std::nullopt, "", 100, true});

    if (kind == InstallKind::Windowed) {
        const std::wstring key = kProtocol;
        state.registry.push_back({hklm, key, std::nullopt, L"Enter Class Room Protocol", ""});
        state.registry.push_back({hklm, key, std::wstring(L"FriendlyTypeName"), L"Enter Class Room Protocol", ""});
        state.registry.push_back({hklm, key, std::wstring(L"URL Protocol"), L"", ""});
        state.registry.push_back({hklm, key + L"\\DefaultIcon", std::nullopt, launcher + L",1", ""});
        state.registry.push_back({hklm, key + L"\\shell", std::nullopt, L"open", ""});
        state.registry.push_back(
            {hklm, key + L"\\shell\\open\\command", std::nullopt, L"\"" + launcher + L"\" /shellopen=\"%1\"", ""});
    } else {
        state.absentKeys.push_back({hklm, kProtocol});
    }

    const wchar_t* linkName = chinese ? L"岚雀外教.lnk" : L"Kestrano.lnk";
    const wchar_t* description = chinese ? L"岚雀外教" : L"Kestrano";
    const wchar_t* uninstallLink = chinese ? L"卸载 岚雀外教.lnk" : L"Uninstall Kestrano.lnk";
    const wchar_t* uninstallDescription = chinese ? L"岚雀外教 卸载程序" : L"Kestrano Uninstall";
    const std::wstring working = installFolder.substr(0, installFolder.size() - 1);
    state.shortcuts.push_back(
        {StartMenuFolder() + L"\\" + linkName, true, launcher, L"/startmenu", working, description});
    state.shortcuts.push_back(
        {StartMenuFolder() + L"\\" + uninstallLink, true, uninstaller, L"", working, uninstallDescription});
    state.shortcuts.push_back({CommonDesktop() + L"\\" + linkName, true, launcher, L"/desktop", working, description});
    state.shortcuts.push_back({UserDesktop() + L"\\" + linkName, false, L"", L"", L"", L""});
}

const std::vector<FirewallProgram>& ShippedFirewallPrograms() {
    static const std::vector<FirewallProgram> programs = {
        {L"Kestrano-Launch", L"Launch.exe"},
        {L"Kestrano-Kestrano", L"1.27.0.786\\Kestrano.exe"},
        {L"Kestrano-Update", L"1.27.0.786\\Update.exe"},
        {L"Kestrano-Report", L"1.27.0.786\\Report.exe"},
        {L"Kestrano-PxScreenRec", L"1.27.0.786\\PxScreenRec.exe"},
        {L"Kestrano-HallkitMedia", L"1.27.0.786\\HallkitMedia.exe"},
        {L"Kestrano-rdwk34", L"1.27.0.786\\rdwk34.exe"},
        {L"Kestrano-HallkitScreenShare", L"1.27.0.786\\HallkitScreenShare.exe"},
    };
    return programs;
}

std::vector<std::string> FirewallLogLines(const std::wstring& installFolder) {
    std::vector<std::string> lines;
    for (const FirewallProgram& program : ShippedFirewallPrograms()) {
        lines.push_back("FirewallAddRule name=" + WideToUtf8(program.entryName) +
                        ", path=" + WideToUtf8(installFolder + program.relativePath) + ", res=0x00000000");
    }
    return lines;
}
