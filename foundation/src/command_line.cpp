#include "foundation/command_line.h"

#include <windows.h>
#include <shellapi.h>

#include <cwctype>

namespace {

bool StartsWithNoCase(const std::wstring& text, const wchar_t* prefix) {
    size_t length = wcslen(prefix);
    return text.size() >= length && _wcsnicmp(text.c_str(), prefix, length) == 0;
}

std::wstring TrimBlanks(const std::wstring& text) {
    size_t first = 0, last = text.size();
    while (first < last && std::iswspace(text[first])) ++first;
    while (last > first && std::iswspace(text[last - 1])) --last;
    return text.substr(first, last - first);
}

// Where "/D=" starts as a word of its own (at the start or after a blank),
// or npos.
size_t FindFolderSwitch(const std::wstring& line) {
    for (size_t at = 0; at + 3 <= line.size(); ++at) {
        if ((at == 0 || std::iswspace(line[at - 1])) && _wcsnicmp(line.c_str() + at, L"/D=", 3) == 0) return at;
    }
    return std::wstring::npos;
}

}  // namespace

ProgramSwitches ParseProgramSwitches(const wchar_t* arguments) {
    ProgramSwitches switches;
    std::wstring line = arguments ? arguments : L"";
    size_t folderAt = FindFolderSwitch(line);
    if (folderAt != std::wstring::npos) {
        switches.folder = TrimBlanks(line.substr(folderAt + 3));
        line.resize(folderAt);
    }
    if (TrimBlanks(line).empty()) return switches;

    // The splitter reads its first word as a program name: a stand-in goes first.
    std::wstring withName = L"program " + line;
    int count = 0;
    LPWSTR* words = CommandLineToArgvW(withName.c_str(), &count);
    if (!words) return switches;
    for (int i = 1; i < count; ++i) {
        std::wstring word = words[i];
        if (_wcsicmp(word.c_str(), L"/S") == 0) {
            switches.silent = true;
        } else if (_wcsicmp(word.c_str(), L"/force") == 0) {
            switches.force = true;
        } else if (word == L"/Silentinstall") {
            switches.updaterSilent = true;
        } else if (StartsWithNoCase(word, L"/log=")) {
            switches.logCopy = word.substr(5);
        } else if (!word.empty() && word[0] == L'/') {
            switches.unknown.push_back(word);
        } else {
            switches.arguments.push_back(word);
        }
    }
    LocalFree(words);
    return switches;
}
