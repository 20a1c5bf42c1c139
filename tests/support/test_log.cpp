#include "test_log.h"

#include "foundation/text.h"

#include <regex>

#include "foundation/log.h"
#include "log_reader.h"
#include "test_paths.h"

ScopedTestLog::ScopedTestLog(const std::wstring& hint) {
    path_ = MakeScratchDir(hint) + L"\\test.log";
    CLogBase::Instance().Reopen(path_.c_str(), L"test", 3, 10);
}

ScopedTestLog::~ScopedTestLog() {
    CLogBase::Instance().Close();
}

std::vector<std::string> ScopedTestLog::Messages() {
    CLogBase::Instance().Close();
    return LogMessages(path_);
}

std::string LogMessageOf(const std::string& line) {
    static const std::regex prefixed(R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\]\[\d+\]([\s\S]*)\r\n$)");
    std::smatch match;
    if (std::regex_match(line, match, prefixed)) return match[1].str();
    return line;
}

std::vector<std::string> LogMessages(const std::wstring& path) {
    std::vector<std::string> messages;
    for (const std::string& line : ReadLogLines(path)) messages.push_back(LogMessageOf(line));
    return messages;
}

bool HasMessage(const std::vector<std::string>& messages, const std::string& text) {
    for (const std::string& message : messages)
        if (message == text) return true;
    return false;
}

std::string DumpedLog(const std::wstring& path) {
    std::string text = "log " + WideToUtf8(path) + ":\n";
    for (const std::string& message : LogMessages(path)) text += "  " + message + "\n";
    return text;
}

bool HasMessageContaining(const std::vector<std::string>& messages, const std::string& text) {
    for (const std::string& message : messages)
        if (message.find(text) != std::string::npos) return true;
    return false;
}

bool HasMessageStartingWith(const std::vector<std::string>& messages, const std::string& prefix) {
    for (const std::string& message : messages)
        if (message.rfind(prefix, 0) == 0) return true;
    return false;
}
