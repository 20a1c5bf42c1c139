// The log writer: one log thread per process owns the log file; writers format
// lines on their own thread and post them to it (see CLogBase).
#pragma once

#include <windows.h>
#include "foundation/lock.h"
#include "foundation/message_thread.h"

#include <cstdint>
#include <string>

inline constexpr UINT kLogLineMessage = WM_USER + 100;  // wParam 1: wide line, 0: 8-bit line
inline constexpr int kLogLineBufferChars = 5000;
inline constexpr DWORD kLogFlushIntervalMs = 2000;
inline constexpr uint32_t kLogTrimKeepBytes = 2 * 1024 * 1024;
inline constexpr int kLogTrimHeadRecords = 40;
inline constexpr int kLogDefaultLevel = 3;

extern const wchar_t kLogBeginBanner[];
extern const wchar_t kLogEndBanner[];

class CLogBase : public CMessageThread {
public:
    static CLogBase& Instance();
    ~CLogBase() override;

    // 0 when opened, 1 when already open, E_INVALIDARG for a null path, E_FAIL otherwise.
    int Open(const wchar_t* path, const wchar_t* version, int level, int maxMB);
    // Closes a running log (with its closing banner) and opens it again.
    int Reopen(const wchar_t* path, const wchar_t* version, int level, int maxMB);
    // Stops the log thread: queued lines are written, then the closing banner.
    void Close();

    bool IsOpen() const { return open_ != 0; }
    int Threshold() const { return threshold_; }
    uint64_t ClockBase() const { return clockBase_; }
    const std::wstring& Path() const { return path_; }

    // A plain UTF-8 text copy of the run's lines, written beside the log from
    // the next Open on (for deployment tools, which cannot read the log's
    // records); empty for none. Lines cut by the log's trimming stay in it.
    void SetPlainCopy(const std::wstring& path) { plainCopyPath_ = path; }

    // Posts a finished line (heap buffer of wide or 8-bit characters) to the
    // log thread, which frees it; frees it here when posting fails.
    void PostLine(void* line, bool wide);

protected:
    void OnThreadStart(void* param) override;
    void OnThreadEnd(void* param) override;
    int OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, int* handled) override;

private:
    CLogBase();
    int StartLocked(const wchar_t* path, const wchar_t* version, int level, int maxMB);
    void OpenFile();
    void WriteRecord(uint32_t kind, const void* payload, size_t length);
    void WriteWideLine(const wchar_t* line);
    void FlushIfBelowCap();

    volatile LONG open_ = 0;
    volatile LONG threshold_ = kLogDefaultLevel;
    std::wstring path_;
    std::wstring version_;
    int maxMB_ = 10;
    uint64_t clockBase_ = 0;
    HANDLE file_ = INVALID_HANDLE_VALUE;
    UINT_PTR flushTimer_ = 0;
    std::wstring plainCopyPath_;
    HANDLE plainCopy_ = INVALID_HANDLE_VALUE;
};

// Trims a log file that is opened over its cap: keeps the first 40 records,
// the earlier reset markers, a new marker and at most keepBytes of the newest
// records. Behind a damaged record it keeps at most keepBytes of the file's
// end, from the first record header in them. True on success; on failure the
// file pointer is set back to 0.
bool ResetLogSize(HANDLE file, uint32_t keepBytes);

// Reads the threshold ("Default"/"LogLevel" of config.ini) and opens the log.
void InitLog(bool restart, const wchar_t* path, int maxMB);
// Writes a wide line; dropped when level is below the threshold.
void WriteLog(int level, const wchar_t* format, ...);
// Writes an 8-bit line whatever the threshold.
void WriteLogA(int level, const char* format, ...);

// Builds the text of a line as the writers do (time prefix, thread id,
// message, CR LF, cut at 4,999 characters) for the given log-clock time.
std::wstring FormatLogLineW(uint64_t unixMilliseconds, DWORD threadId, const wchar_t* message);
std::string FormatLogLineA(uint64_t unixMilliseconds, DWORD threadId, const char* message);
