#include "machine_state.h"

#include <gtest/gtest.h>

#include <regex>

#include "foundation/config.h"
#include "shell_links.h"
#include "foundation/handles.h"
#include "foundation/paths.h"
#include "payload_check.h"
#include "test_files.h"
#include "test_log.h"

std::wstring DefaultInstallFolder() {
    std::wstring folder = GetRoamingAppDataDir();
    if (folder.back() != L'\\') folder += L'\\';
    return folder + L"Kestrano\\";
}

std::wstring NewestSetupLog() {
    std::wstring folder = GetLogsDir(false);
    WIN32_FIND_DATAW entry;
    FindHandle search(FindFirstFileW((folder + L"\\KestranoSetup_*.log").c_str(), &entry));
    if (!search.Valid()) return std::wstring();
    std::wstring newest;
    ULONGLONG newestTime = 0;
    do {
        ULONGLONG time = (static_cast<ULONGLONG>(entry.ftLastWriteTime.dwHighDateTime) << 32) | entry.ftLastWriteTime.dwLowDateTime;
        if (newest.empty() || time >= newestTime) {
            newest = folder + L"\\" + entry.cFileName;
            newestTime = time;
        }
    } while (FindNextFileW(search.Get(), &entry));
    return newest;
}

void ExpectMachineState(const MachineState& expected) {
    if (expected.payloadInstalled) {
        std::wstring folder = expected.installFolder;
        if (!folder.empty() && folder.back() == L'\\') folder.pop_back();
        EXPECT_EQ(PayloadDifferences(PayloadStageDir(), folder), std::vector<std::string>())
            << "install folder " << WideToUtf8(expected.installFolder);
    }
    for (const std::wstring& path : expected.present)
        EXPECT_NE(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES) << "missing: " << WideToUtf8(path);
    for (const std::wstring& path : expected.absent)
        EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES) << "present: " << WideToUtf8(path);
    for (const IniExpectation& value : expected.configIni) {
        EXPECT_EQ(ReadIniString(value.section.c_str(), value.key.c_str(), GetConfigIniPath().c_str()), value.value)
            << "config.ini " << WideToUtf8(value.section) << "/" << WideToUtf8(value.key);
    }
    for (const RegistryExpectation& value : expected.registry) {
        const wchar_t* name = value.valueName ? value.valueName->c_str() : nullptr;
        std::string where = WideToUtf8(value.key) + " " + (value.valueName ? WideToUtf8(*value.valueName) : "(default)");
        std::optional<RegistryValue> actual = ReadRegistryValue(value.root, value.key, name);
        if (!value.text && value.pattern.empty() && !value.number) {
            EXPECT_FALSE(actual) << "value present: " << where;
            continue;
        }
        if (!actual) {
            ADD_FAILURE() << "value missing: " << where;
            continue;
        }
        if (value.number) {
            EXPECT_EQ(actual->type, static_cast<DWORD>(REG_DWORD)) << where;
            if (value.numberIsMinimum) {
                EXPECT_GE(actual->number, *value.number) << where;
            } else {
                EXPECT_EQ(actual->number, *value.number) << where;
            }
            continue;
        }
        EXPECT_EQ(actual->type, static_cast<DWORD>(REG_SZ)) << where;
        if (value.text) {
            EXPECT_EQ(WideToUtf8(actual->text), WideToUtf8(*value.text)) << where;
        }
        if (!value.pattern.empty()) {
            EXPECT_TRUE(std::regex_match(WideToUtf8(actual->text), std::regex(value.pattern)))
                << where << " = " << WideToUtf8(actual->text);
        }
    }
    for (const auto& key : expected.presentKeys)
        EXPECT_TRUE(RegistryKeyExists(key.first, key.second)) << "key missing: " << WideToUtf8(key.second);
    for (const auto& key : expected.absentKeys)
        EXPECT_FALSE(RegistryKeyExists(key.first, key.second)) << "key present: " << WideToUtf8(key.second);
    for (const ShortcutExpectation& shortcut : expected.shortcuts) {
        std::string where = WideToUtf8(shortcut.path);
        if (!shortcut.present) {
            EXPECT_EQ(GetFileAttributesW(shortcut.path.c_str()), INVALID_FILE_ATTRIBUTES) << "shortcut present: " << where;
            continue;
        }
        std::optional<ShortcutInfo> info = ReadShortcut(shortcut.path);
        if (!info) {
            ADD_FAILURE() << "shortcut missing: " << where;
            continue;
        }
        EXPECT_EQ(WideToUtf8(info->target), WideToUtf8(shortcut.target)) << where;
        EXPECT_EQ(WideToUtf8(info->arguments), WideToUtf8(shortcut.arguments)) << where;
        EXPECT_EQ(WideToUtf8(info->workingFolder), WideToUtf8(shortcut.workingFolder)) << where;
        EXPECT_EQ(WideToUtf8(info->description), WideToUtf8(shortcut.description)) << where;
        EXPECT_EQ(info->showCommand, SW_SHOWNORMAL) << where;
    }
    if (!expected.setupLog.empty() || !expected.setupLogWithout.empty()) {
        std::wstring log = NewestSetupLog();
        ASSERT_FALSE(log.empty()) << "no setup log";
        std::vector<std::string> messages = LogMessages(log);
        for (const std::string& message : expected.setupLog)
            EXPECT_TRUE(HasMessage(messages, message)) << "log lacks: " << message;
        for (const std::string& message : expected.setupLogWithout)
            EXPECT_FALSE(HasMessage(messages, message)) << "log holds: " << message;
    }
    if (expected.updaterRecord) {
        EXPECT_EQ(ReadLines(expected.updaterRecordFile), *expected.updaterRecord);
    }
}
