#include "foundation/ini_text.h"

#include <windows.h>

#include <vector>

namespace {

template <class Char>
bool IsBlank(Char c) {
    return c == ' ' || c == '\t';
}

template <class Char>
std::basic_string<Char> Trimmed(const std::basic_string<Char>& text) {
    size_t first = 0, last = text.size();
    while (first < last && IsBlank(text[first])) ++first;
    while (last > first && IsBlank(text[last - 1])) --last;
    return text.substr(first, last - first);
}

// Names compare without regard to case (ASCII letters, as the profile
// functions' own names here are).
template <class Char>
bool SameName(const std::basic_string<Char>& a, const std::basic_string<Char>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        Char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<Char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<Char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

template <class Char>
struct Line {
    std::basic_string<Char> content;  // without its line end
    std::basic_string<Char> end;      // "\r\n", "\n" or empty (the last line)
};

template <class Char>
std::vector<Line<Char>> SplitLines(const std::basic_string<Char>& text) {
    std::vector<Line<Char>> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t newline = text.find(static_cast<Char>('\n'), start);
        Line<Char> line;
        if (newline == std::basic_string<Char>::npos) {
            line.content = text.substr(start);
            start = text.size();
        } else {
            size_t contentEnd = newline;
            if (contentEnd > start && text[contentEnd - 1] == '\r') --contentEnd;
            line.content = text.substr(start, contentEnd - start);
            line.end = text.substr(contentEnd, newline + 1 - contentEnd);
            start = newline + 1;
        }
        lines.push_back(line);
    }
    return lines;
}

// The section name of a "[name]" line; false for any other line.
template <class Char>
bool SectionOf(const std::basic_string<Char>& content, std::basic_string<Char>& name) {
    const std::basic_string<Char> trimmed = Trimmed(content);
    if (trimmed.empty() || trimmed[0] != '[') return false;
    const size_t close = trimmed.find(static_cast<Char>(']'));
    name = Trimmed(trimmed.substr(1, close == std::basic_string<Char>::npos ? std::basic_string<Char>::npos : close - 1));
    return true;
}

template <class Char>
bool IsKeyLine(const std::basic_string<Char>& content, const std::basic_string<Char>& key) {
    const std::basic_string<Char> trimmed = Trimmed(content);
    if (trimmed.empty() || trimmed[0] == ';') return false;
    const size_t equals = trimmed.find(static_cast<Char>('='));
    return SameName(Trimmed(trimmed.substr(0, equals)), key);
}

template <class Char>
std::basic_string<Char> SetValue(const std::basic_string<Char>& text, const std::basic_string<Char>& section,
                                 const std::basic_string<Char>& key, const std::basic_string<Char>& value) {
    const std::basic_string<Char> newLine = {static_cast<Char>('\r'), static_cast<Char>('\n')};
    const std::basic_string<Char> keyLine = key + static_cast<Char>('=') + value;
    std::vector<Line<Char>> lines = SplitLines(text);
    size_t sectionLine = lines.size();
    for (size_t i = 0; i < lines.size(); ++i) {
        std::basic_string<Char> name;
        if (SectionOf(lines[i].content, name) && SameName(name, section)) {
            sectionLine = i;
            break;
        }
    }
    if (sectionLine == lines.size()) {
        if (!lines.empty() && lines.back().end.empty()) lines.back().end = newLine;
        lines.push_back({static_cast<Char>('[') + section + static_cast<Char>(']'), newLine});
        lines.push_back({keyLine, newLine});
    } else {
        size_t lastInSection = sectionLine;  // its last line that is not blank
        bool replaced = false;
        for (size_t i = sectionLine + 1; i < lines.size(); ++i) {
            std::basic_string<Char> name;
            if (SectionOf(lines[i].content, name)) break;
            if (IsKeyLine(lines[i].content, key)) {
                lines[i].content = keyLine;
                replaced = true;
                break;
            }
            if (!Trimmed(lines[i].content).empty()) lastInSection = i;
        }
        if (!replaced) {
            if (lines[lastInSection].end.empty()) lines[lastInSection].end = newLine;
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(lastInSection + 1), {keyLine, newLine});
        }
    }
    std::basic_string<Char> result;
    for (const Line<Char>& line : lines) result += line.content + line.end;
    return result;
}

}  // namespace

std::string SetIniValueInText(const std::string& text, const std::string& section, const std::string& key,
                              const std::string& value) {
    return SetValue(text, section, key, value);
}

std::wstring SetIniValueInText(const std::wstring& text, const std::wstring& section, const std::wstring& key,
                               const std::wstring& value) {
    return SetValue(text, section, key, value);
}
