// The log writer: one log thread per process owns the log file; writers format
// lines on their own thread and queue them for it (see CLogBase).
#pragma once

#include <atomic>
#include <windows.h>
#include "foundation/lock.h"
#include "foundation/log_queue.h"
#include "foundation/message_thread.h"

#include <cstdint>
#include <string>
#include <vector>

inline constexpr UINT kLogLineMessage = WM_USER + 100;  // lines are waiting in the queue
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

    // Queues a finished line (wide or 8-bit characters, copied) for the log
    // thread; only the first line the thread has not yet been woken for posts
    // it a message, so a burst of lines costs one.
    void QueueLine(const wchar_t* line, size_t length);
    void QueueLine(const char* line, size_t length);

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
    // Writes every queued line, as one write of their records.
    void DrainQueue();
    void AppendRecord(uint32_t kind, const void* payload, size_t length);
    // The copy's line, made from the wide text.
    void AppendPlainCopy(const wchar_t* line, size_t length);
    void WriteBatch();
    void WakeForQueue(bool wake);
    void FlushIfBelowCap();

    std::atomic<LONG> open_{0};
    std::atomic<LONG> threshold_{kLogDefaultLevel};
    std::wstring path_;
    std::wstring version_;
    int maxMB_ = 10;
    uint64_t clockBase_ = 0;
    HANDLE file_ = INVALID_HANDLE_VALUE;
    UINT_PTR flushTimer_ = 0;
    std::wstring plainCopyPath_;
    HANDLE plainCopy_ = INVALID_HANDLE_VALUE;
    LogLineQueue queue_;
    // The log thread's own: records and plain-copy text of one write.
    std::vector<uint8_t> batch_;
    std::string plainBatch_;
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
// The same into a buffer of at least kLogLineBufferChars + 2 characters,
// without allocating; the length of the line, which is terminated.
size_t FormatLogLineInto(wchar_t* out, uint64_t unixMilliseconds, DWORD threadId, const wchar_t* message);
std::string FormatLogLineA(uint64_t unixMilliseconds, DWORD threadId, const char* message);
