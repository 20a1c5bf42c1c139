// The machine's state after an action, declared as expectations and checked
// against the Windows prefix: files, config.ini keys, setup log lines and
// what the client's updater recorded.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

struct IniExpectation {
    std::wstring section, key, value;
};

// A registry value that must hold a text (REG_SZ), one matching a pattern, a
// number (REG_DWORD: that number, or at least it), or that must be missing
// (text, pattern and number all unset).
struct RegistryExpectation {
    HKEY root;
    std::wstring key;
    std::optional<std::wstring> valueName;  // unset: the default value
    std::optional<std::wstring> text;
    std::string pattern;  // an ECMAScript regular expression over the UTF-8 text
    std::optional<DWORD> number;
    bool numberIsMinimum = false;
};

// A shortcut file and what it points to; present false means the file must not exist.
struct ShortcutExpectation {
    std::wstring path;
    bool present = true;
    std::wstring target, arguments, workingFolder, description;
};

struct MachineState {
    // The install folder (with its trailing backslash) and whether it holds
    // every payload file with its bytes and attributes.
    std::wstring installFolder;
    bool payloadInstalled = false;
    std::vector<std::wstring> present;  // files or folders that must exist
    std::vector<std::wstring> absent;   // files or folders that must not exist
    std::vector<IniExpectation> configIni;
    std::vector<RegistryExpectation> registry;
    std::vector<std::pair<HKEY, std::wstring>> presentKeys;
    std::vector<std::pair<HKEY, std::wstring>> absentKeys;
    std::vector<ShortcutExpectation> shortcuts;
    // Messages the newest setup log must hold (exact, without the time prefix).
    std::vector<std::string> setupLog;
    // Messages the newest setup log must not hold.
    std::vector<std::string> setupLogWithout;
    // The lines the sample updater recorded, exactly.
    std::optional<std::vector<std::string>> updaterRecord;
    std::wstring updaterRecordFile;
};

void ExpectMachineState(const MachineState& expected);

// The client's roaming install folder, "%APPDATA%\Kestrano\".
std::wstring DefaultInstallFolder();
// The newest "KestranoSetup_*.log" of the logs folder; empty when there is none.
std::wstring NewestSetupLog();
