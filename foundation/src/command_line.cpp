#include "foundation/command_line.h"

#include <windows.h>
#include <shellapi.h>

#include <cwctype>
#include <vector>

namespace {

bool StartsWithNoCase(const std::wstring& text, const wchar_t* prefix) {
    size_t length = wcslen(prefix);
    return text.size() >= length && _wcsnicmp(text.c_str(), prefix, length) == 0;
}

bool IsSwitchMark(wchar_t c) {
    return c == L'/' || c == L'-';
}

std::wstring TrimBlanks(const std::wstring& text) {
    size_t first = 0, last = text.size();
    while (first < last && std::iswspace(text[first])) ++first;
    while (last > first && std::iswspace(text[last - 1])) --last;
    return text.substr(first, last - first);
}

// One enclosing pair of quotes is no part of a folder.
std::wstring WithoutEnclosingQuotes(const std::wstring& text) {
    std::wstring trimmed = TrimBlanks(text);
    if (trimmed.size() >= 2 && trimmed.front() == L'"' && trimmed.back() == L'"')
        return TrimBlanks(trimmed.substr(1, trimmed.size() - 2));
    return trimmed;
}

// Reads one word that starts with "/" or "-"; false when it is no switch of ours.
bool ReadSwitchWord(const std::wstring& word, ProgramSwitches& switches) {
    if (word == L"/Silentinstall") {
        switches.updaterSilent = true;
        return true;
    }
    if (word.size() < 2 || !IsSwitchMark(word[0])) return false;
    const std::wstring name = word.substr(1);
    // Accepted and changing nothing: no restart is ever needed, "S" shows no
    // box, and "NCRC" (which every NSIS installer takes) does not turn off
    // the payload's checks, which the unpacking always makes.
    const wchar_t* const ignored[] = {L"NORESTART", L"SUPPRESSMSGBOXES", L"NCRC"};
    for (const wchar_t* same : ignored)
        if (_wcsicmp(name.c_str(), same) == 0) return true;
    const struct {
        const wchar_t* name;
        bool ProgramSwitches::*flag;
    } flags[] = {{L"S", &ProgramSwitches::silent},
                 {L"force", &ProgramSwitches::force},
                 {L"nokill", &ProgramSwitches::noKill},
                 {L"nodesktopshortcut", &ProgramSwitches::noDesktopShortcut},
                 {L"?", &ProgramSwitches::usage}};
    for (const auto& flag : flags) {
        if (_wcsicmp(name.c_str(), flag.name) == 0) {
            switches.*flag.flag = true;
            return true;
        }
    }
    // No Windows name holds a quote: one left at the end is the closing quote
    // of "/D=C:\Apps\" that the word splitter read as a quote after a backslash.
    const auto withoutStrayQuote = [](std::wstring text) {
        while (!text.empty() && text.back() == L'"') text.pop_back();
        return text;
    };
    if (StartsWithNoCase(name, L"log=")) {
        switches.logCopy = withoutStrayQuote(WithoutEnclosingQuotes(name.substr(4)));
        return true;
    }
    if (StartsWithNoCase(name, L"D=")) {
        switches.folder = withoutStrayQuote(WithoutEnclosingQuotes(name.substr(2)));
        return true;
    }
    return false;
}

// Whether the word starting at a blank-preceded place of the line is one of our switches.
bool SwitchStartsAt(const std::wstring& line, size_t at) {
    if (at >= line.size() || !IsSwitchMark(line[at])) return false;
    if (line[at] == L'/') return true;  // no folder name holds " /"
    size_t end = at;
    while (end < line.size() && !std::iswspace(line[end])) ++end;
    ProgramSwitches probe;
    return ReadSwitchWord(line.substr(at, end - at), probe);
}

// The part of the line "D=" takes, [start, end), and its folder.
struct FolderSpan {
    size_t start = std::wstring::npos;
    size_t end = std::wstring::npos;
    std::wstring folder;
};

// "D=" as a word of its own, unquoted or with its folder quoted. A word quoted
// whole ("/D=C:\Apps") is left to the word splitter.
FolderSpan FindFolderSwitch(const std::wstring& line) {
    FolderSpan span;
    for (size_t at = 0; at + 3 <= line.size(); ++at) {
        if ((at == 0 || std::iswspace(line[at - 1])) && IsSwitchMark(line[at]) &&
            _wcsnicmp(line.c_str() + at + 1, L"D=", 2) == 0) {
            span.start = at;
            break;
        }
    }
    if (span.start == std::wstring::npos) return span;
    const size_t value = span.start + 3;
    if (value < line.size() && line[value] == L'"') {
        size_t close = line.find(L'"', value + 1);
        span.end = close == std::wstring::npos ? line.size() : close + 1;
        span.folder = WithoutEnclosingQuotes(line.substr(value, span.end - value));
        return span;
    }
    span.end = line.size();
    for (size_t at = value + 1; at < line.size(); ++at) {
        if (std::iswspace(line[at - 1]) && SwitchStartsAt(line, at)) {
            span.end = at;
            break;
        }
    }
    span.folder = TrimBlanks(line.substr(value, span.end - value));
    return span;
}

}  // namespace

ProgramSwitches ParseProgramSwitches(const wchar_t* arguments) {
    ProgramSwitches switches;
    std::wstring line = arguments ? arguments : L"";
    FolderSpan span = FindFolderSwitch(line);
    if (span.start != std::wstring::npos) {
        switches.folder = span.folder;
        line = line.substr(0, span.start) + L" " + line.substr(span.end);
    }
    if (TrimBlanks(line).empty()) return switches;

    // The splitter reads its first word as a program name: a stand-in goes first.
    std::wstring withName = L"program " + line;
    int count = 0;
    LPWSTR* words = CommandLineToArgvW(withName.c_str(), &count);
    if (!words) return switches;
    for (int i = 1; i < count; ++i) {
        std::wstring word = words[i];
        if (ReadSwitchWord(word, switches)) continue;
        if (!word.empty() && IsSwitchMark(word[0])) {
            switches.unknown.push_back(word);
        } else {
            switches.arguments.push_back(word);
        }
    }
    LocalFree(words);
    return switches;
}

std::wstring FullPathOfSwitchFile(const std::wstring& given) {
    if (given.empty()) return given;
    DWORD needed = GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return given;
    std::vector<wchar_t> full(needed + 1, L'\0');
    if (GetFullPathNameW(given.c_str(), needed + 1, full.data(), nullptr) == 0) return given;
    return full.data();
}

const wchar_t* ProgramUsageText(bool uninstaller, bool chinese) {
    if (uninstaller) {
        if (chinese)
            return L"uninst.exe [/S] [/log=<文件>] [/?]\r\n\r\n"
                   L"/S\t不显示窗口卸载；结果见退出码\r\n"
                   L"/log=<文件>\t日志的纯文本副本\r\n"
                   L"/?\t显示本说明";
        return L"uninst.exe [/S] [/log=<file>] [/?]\r\n\r\n"
               L"/S\tremove without a window; the outcome is the exit code\r\n"
               L"/log=<file>\ta plain text copy of the log\r\n"
               L"/?\tthis text";
    }
    if (chinese)
        return L"KestranoSetup.exe [/S] [/D=<文件夹>] [/log=<文件>] [/force] [/nokill] [/nodesktopshortcut] [/?]\r\n\r\n"
               L"/S\t不显示窗口安装；结果见退出码\r\n"
               L"/D=<文件夹>\t安装文件夹本身（可加引号）\r\n"
               L"/log=<文件>\t日志的纯文本副本\r\n"
               L"/force\t覆盖更高版本，或安装到与已安装位置不同的文件夹\r\n"
               L"/nokill\t客户端正在运行时以 1618 结束，而不关闭客户端\r\n"
               L"/nodesktopshortcut\t不在桌面创建快捷方式\r\n"
               L"/NORESTART, /SUPPRESSMSGBOXES\t可接受；无需重启\r\n"
               L"/NCRC\t可接受；安装包仍会校验\r\n"
               L"/?\t显示本说明";
    return L"KestranoSetup.exe [/S] [/D=<folder>] [/log=<file>] [/force] [/nokill] [/nodesktopshortcut] [/?]\r\n\r\n"
           L"/S\tinstall without a window; the outcome is the exit code\r\n"
           L"/D=<folder>\tthe install folder itself (quotes allowed)\r\n"
           L"/log=<file>\ta plain text copy of the log\r\n"
           L"/force\tinstall over a newer version or into another folder than the installed one\r\n"
           L"/nokill\ta running client ends the run with 1618 instead of being ended\r\n"
           L"/nodesktopshortcut\tno link on the desktop\r\n"
           L"/NORESTART, /SUPPRESSMSGBOXES\taccepted; nothing needs a restart\r\n"
           L"/NCRC\taccepted; the payload is checked all the same\r\n"
           L"/?\tthis text";
}
