// A log run for a test: the process log opened on a scratch file, and its
// messages read back without the time and thread prefix.
#pragma once

#include <string>
#include <vector>

class ScopedTestLog {
public:
    explicit ScopedTestLog(const std::wstring& hint);
    ~ScopedTestLog();
    // Closes the log (writing every queued line) and returns the message texts.
    std::vector<std::string> Messages();
    const std::wstring& Path() const { return path_; }

private:
    std::wstring path_;
};

// The message of a log line: the text after "[date time][thread]", without CR LF;
// lines without that prefix (banners, header) are returned as they are.
std::string LogMessageOf(const std::string& line);
// The messages of a log file.
std::vector<std::string> LogMessages(const std::wstring& path);
// True when some message equals text.
bool HasMessage(const std::vector<std::string>& messages, const std::string& text);
// A log's messages as one text, a line each, for a failure's explanation.
std::string DumpedLog(const std::wstring& path);
// True when some message holds text.
bool HasMessageContaining(const std::vector<std::string>& messages, const std::string& text);
// True when some message starts with prefix.
bool HasMessageStartingWith(const std::vector<std::string>& messages, const std::string& prefix);
