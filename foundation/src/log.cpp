#include "foundation/log.h"

#include <shlobj.h>
#include <shlwapi.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "foundation/config.h"
#include "foundation/text.h"
#include "foundation/log_clock.h"
#include "foundation/log_copy_file.h"
#include "foundation/log_file_open.h"
#include "foundation/log_plain_copy.h"
#include "foundation/log_record.h"
#include "foundation/product.h"

const wchar_t kLogBeginBanner[] = L"===========================LogPrintBegin============================\r\n";
const wchar_t kLogEndBanner[] = L"===========================LogPrintEnd==============================\r\n";

namespace {

constexpr wchar_t kResetMarkerFormat[] = L"~~~~~~~~~~~~[%d]ResetLogSize~~~~~~~~~~~~~~~\r\n";
constexpr wchar_t kHeaderLineFormat[] = L"PID:[%d] \r\nKVVersion:[%s] \r\nCommandLine:[%s]\r\n";
constexpr int kMaxResetMarkers = 100;
constexpr uint64_t kFourGiB = 0x100000000ULL;

// Serialises opening, reopening and destroying the log. Never destroyed: the
// log instance, made before it, is destroyed after it at process exit and
// takes it then.
CLockCS& LogLock() {
    static CLockCS* const lock = new CLockCS;
    return *lock;
}

// The text in the ANSI code page, up to its first null character.
std::string ToAnsi(const wchar_t* text, size_t length) {
    length = wcsnlen(text, length);
    if (length == 0) return std::string();
    int needed = WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    if (needed <= 0) return std::string();
    std::string result(static_cast<size_t>(needed), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), &result[0], needed, nullptr, nullptr);
    return result;
}

bool ReadExact(HANDLE file, void* buffer, DWORD size, DWORD* read) {
    *read = 0;
    return ReadFile(file, buffer, size, read, nullptr) != FALSE;
}

bool Seek(HANDLE file, uint64_t position) {
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(position);
    return SetFilePointerEx(file, to, nullptr, FILE_BEGIN) != FALSE;
}

bool WriteAll(HANDLE file, const void* data, size_t size) {
    DWORD written = 0;
    return WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr) && written == size;
}

// Moves over one record header at the current position; false when the header
// cannot be read in full.
bool ReadHeader(HANDLE file, LogRecordHeader& header) {
    DWORD read = 0;
    return ReadExact(file, &header, sizeof(header), &read) && read == sizeof(header);
}

bool ResetLogSizeSteps(HANDLE file, uint32_t keepBytes) {
    LARGE_INTEGER sizeValue;
    if (!GetFileSizeEx(file, &sizeValue)) return false;
    const uint64_t size = static_cast<uint64_t>(sizeValue.QuadPart);
    uint64_t position = 0;
    if (!Seek(file, 0)) return false;

    // The first 40 records stay.
    for (int i = 0; i < kLogTrimHeadRecords; ++i) {
        LogRecordHeader header;
        if (!ReadHeader(file, header)) return false;
        position += kLogRecordHeaderSize + header.length;
        if (position > size || !Seek(file, position)) return false;
    }

    // So do the reset markers that follow them.
    int markers = 0;
    while (markers < kMaxResetMarkers) {
        LogRecordHeader header;
        if (!ReadHeader(file, header) || header.kind != kLogRecordResetMarker) break;
        if (position + kLogRecordHeaderSize + header.length > size) break;
        position += kLogRecordHeaderSize + header.length;
        ++markers;
        if (!Seek(file, position)) return false;
    }
    const uint64_t headEnd = position;
    if (!Seek(file, position)) return false;

    // Skip older records until at most keepBytes remain.
    while (size - position > keepBytes) {
        LogRecordHeader header;
        DWORD read = 0;
        if (!ReadExact(file, &header, sizeof(header), &read)) return false;
        if (read == 0 || read < sizeof(header) || header.magic != kLogRecordMagic) {
            position += read;
            break;
        }
        position += kLogRecordHeaderSize + header.length;
        if (position > size) return false;
        if (!Seek(file, position)) return false;
    }
    if (position >= size) return false;
    // A damaged record ended the stepping early: of what follows, keep no more
    // than keepBytes, from the first record header in them when there is one.
    const bool damaged = size - position > keepBytes;
    if (damaged) position = size - keepBytes;

    // Keep the tail behind a new marker.
    std::vector<uint8_t> tail(static_cast<size_t>(size - position));
    if (!Seek(file, position)) return false;
    DWORD read = 0;
    if (!ReadExact(file, tail.data(), static_cast<DWORD>(tail.size()), &read) || read != tail.size()) return false;
    if (damaged) {
        const uint8_t magic[4] = {0x22, 0xEE, 0x00, 0xFF};
        auto header = std::search(tail.begin(), tail.end(), magic, magic + 4);
        if (header != tail.end()) tail.erase(tail.begin(), header);
    }

    wchar_t marker[128];
    _snwprintf(marker, 127, kResetMarkerFormat, markers + 1);
    marker[127] = L'\0';
    std::vector<uint8_t> record =
        FrameLogRecord(kLogRecordResetMarker, GetTickCount(), marker, wcslen(marker) * sizeof(wchar_t));

    if (!Seek(file, headEnd)) return false;
    if (!WriteAll(file, record.data(), record.size())) return false;
    if (!WriteAll(file, tail.data(), tail.size())) return false;
    FlushFileBuffers(file);
    return SetEndOfFile(file) != FALSE;
}

}  // namespace

bool ResetLogSize(HANDLE file, uint32_t keepBytes) {
    if (ResetLogSizeSteps(file, keepBytes)) return true;
    Seek(file, 0);
    return false;
}

CLogBase& CLogBase::Instance() {
    static CLogBase instance;
    return instance;
}

CLogBase::CLogBase() : clockBase_(CurrentUnixMilliseconds() - GetTickCount64()) {}

CLogBase::~CLogBase() {
    CAutoLock lock(&LogLock());
    Stop();
    open_ = 0;
}

int CLogBase::StartLocked(const wchar_t* path, const wchar_t* version, int level, int maxMB) {
    Stop();
    path_ = path;
    version_ = version ? version : L"";
    threshold_ = level;
    maxMB_ = maxMB;
    return CMessageThread::Start(nullptr, nullptr);
}

int CLogBase::Open(const wchar_t* path, const wchar_t* version, int level, int maxMB) {
    CAutoLock lock(&LogLock());
    if (!path) return E_INVALIDARG;
    if (open_) return 1;
    int started = StartLocked(path, version, level, maxMB);
    return (started == 0 && open_) ? 0 : E_FAIL;
}

int CLogBase::Reopen(const wchar_t* path, const wchar_t* version, int level, int maxMB) {
    CAutoLock lock(&LogLock());
    if (!path) return E_INVALIDARG;
    return StartLocked(path, version, level, maxMB) == 0 ? 0 : E_FAIL;
}

void CLogBase::Close() {
    CAutoLock lock(&LogLock());
    Stop();
    open_ = 0;
}

void CLogBase::OpenFile() {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
    open_ = 0;

    // Refused when a link or someone else's file stands where the log goes.
    file_ = OpenLogFileForWriting(path_);
    if (file_ == INVALID_HANDLE_VALUE) return;

    LARGE_INTEGER size;
    const uint64_t cap = static_cast<uint64_t>(maxMB_) * 1024 * 1024;
    if (!GetFileSizeEx(file_, &size) || static_cast<uint64_t>(size.QuadPart) >= kFourGiB ||
        static_cast<uint64_t>(size.QuadPart) >= cap) {
        open_ = ResetLogSize(file_, kLogTrimKeepBytes) ? 1 : 0;
    } else {
        open_ = 1;
    }
    LARGE_INTEGER zero{};
    SetFilePointerEx(file_, zero, nullptr, FILE_END);
}

void CLogBase::OnThreadStart(void* param) {
    // Lines left from a run whose thread ended before it could take them
    // belong to no file; the wake-up they waited for never comes.
    queue_.Discard();
    OpenFile();
    std::wstring plainCopyProblem;
    if (!plainCopyPath_.empty()) {
        PlainCopyFile copy = CreatePlainCopyFile(plainCopyPath_);
        if (!copy.problem.empty())
            plainCopyProblem = L"the /log= copy " + plainCopyPath_ +
                               (copy.file ? L" is not at its name: " : L" is not written: ") + copy.problem;
        plainCopy_ = copy.file ? copy.file.Release() : INVALID_HANDLE_VALUE;
    }
    PrepareMessageQueue();
    if (open_) {
        flushTimer_ = SetTimer(nullptr, 0, kLogFlushIntervalMs, nullptr);
        WriteWideLine(kLogBeginBanner);
        // The header line is queued before the starter is released, so that
        // it always follows the opening banner.
        wchar_t header[kLogLineBufferChars];
        _snwprintf(header, kLogLineBufferChars - 1, kHeaderLineFormat, static_cast<int>(GetCurrentProcessId()),
                   version_.c_str(), GetCommandLineW());
        header[kLogLineBufferChars - 1] = L'\0';
        QueueLine(header, wcslen(header));
        // Said whatever the threshold: an administrator asked for the copy.
        if (!plainCopyProblem.empty()) {
            const std::wstring line =
                FormatLogLineW(clockBase_ + GetTickCount64(), GetCurrentThreadId(), plainCopyProblem.c_str());
            QueueLine(line.c_str(), line.size());
        }
    }
    SignalReady(param);
}

void CLogBase::OnThreadEnd(void* param) {
    // Lines that were queued behind the quit message are still written.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, kLogLineMessage, kLogLineMessage, PM_REMOVE)) {
    }
    DrainQueue();
    if (file_ != INVALID_HANDLE_VALUE) {
        if (open_) WriteWideLine(kLogEndBanner);  // a run that could not log writes nothing
        FlushFileBuffers(file_);
        CloseHandle(file_);
        file_ = INVALID_HANDLE_VALUE;
    }
    if (plainCopy_ != INVALID_HANDLE_VALUE) {
        CloseHandle(plainCopy_);
        plainCopy_ = INVALID_HANDLE_VALUE;
    }
    open_ = 0;
    CoUninitialize();
    if (flushTimer_) KillTimer(nullptr, flushTimer_);
    flushTimer_ = 0;
}

void CLogBase::WriteRecord(uint32_t kind, const void* payload, size_t length) {
    AppendRecord(kind, payload, length);
    WriteBatch();
}

void CLogBase::AppendPlainCopy(const wchar_t* line, size_t length) {
    // Made from the wide text: the copy holds every character, whatever the ANSI code page.
    if (plainCopy_ != INVALID_HANDLE_VALUE && length > 0) plainBatch_ += PlainCopyLine(line, length);
}

void CLogBase::AppendRecord(uint32_t kind, const void* payload, size_t length) {
    if (file_ == INVALID_HANDLE_VALUE) return;
    std::vector<uint8_t> record = FrameLogRecord(kind, GetTickCount(), payload, length);
    batch_.insert(batch_.end(), record.begin(), record.end());
}

void CLogBase::WriteBatch() {
    DWORD written = 0;
    if (!plainBatch_.empty() && plainCopy_ != INVALID_HANDLE_VALUE) {
        WriteFile(plainCopy_, plainBatch_.data(), static_cast<DWORD>(plainBatch_.size()), &written, nullptr);
    }
    plainBatch_.clear();
    if (!batch_.empty() && file_ != INVALID_HANDLE_VALUE) {
        LARGE_INTEGER zero{};
        SetFilePointerEx(file_, zero, nullptr, FILE_END);
        WriteFile(file_, batch_.data(), static_cast<DWORD>(batch_.size()), &written, nullptr);
    }
    batch_.clear();
}

void CLogBase::WriteWideLine(const wchar_t* line) {
    std::string ansi = ToAnsi(line, wcslen(line));
    AppendPlainCopy(line, wcslen(line));
    WriteRecord(kLogRecordText, ansi.data(), ansi.size());
}

void CLogBase::DrainQueue() {
    queue_.Drain([this](const LogLineQueue::Line& line) {
        if (line.wide) {
            const wchar_t* text = static_cast<const wchar_t*>(line.text);
            std::string ansi = ToAnsi(text, line.length);
            AppendPlainCopy(text, wcsnlen(text, line.length));
            AppendRecord(kLogRecordText, ansi.data(), ansi.size());
        } else {
            // 8-bit lines are the ANSI code page's.
            const char* text = static_cast<const char*>(line.text);
            const size_t length = strnlen(text, line.length);
            if (plainCopy_ != INVALID_HANDLE_VALUE && length > 0) {
                std::wstring wide(length, L'\0');
                int chars = MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(length), &wide[0],
                                                static_cast<int>(wide.size()));
                AppendPlainCopy(wide.data(), chars > 0 ? static_cast<size_t>(chars) : 0);
            }
            AppendRecord(kLogRecordText, text, length);
        }
    });
    WriteBatch();
}

void CLogBase::FlushIfBelowCap() {
    if (file_ == INVALID_HANDLE_VALUE) return;
    LARGE_INTEGER zero{}, position{};
    if (!SetFilePointerEx(file_, zero, &position, FILE_CURRENT)) return;
    const uint64_t cap = static_cast<uint64_t>(maxMB_) * 1024 * 1024;
    if (static_cast<uint64_t>(position.QuadPart) < cap && static_cast<uint64_t>(position.QuadPart) < kFourGiB) {
        FlushFileBuffers(file_);
        SetEndOfFile(file_);
    }
}

int CLogBase::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, int* handled) {
    if (msg == kLogLineMessage) {
        DrainQueue();
        if (handled) *handled = 1;
        return 0;
    }
    if (msg == WM_TIMER && flushTimer_ != 0 && wParam == flushTimer_) {
        FlushIfBelowCap();
        if (handled) *handled = 1;
        return 0;
    }
    return CMessageThread::OnMessage(msg, wParam, lParam, handled);
}

void CLogBase::QueueLine(const wchar_t* line, size_t length) {
    WakeForQueue(queue_.Push(line, length));
}

void CLogBase::QueueLine(const char* line, size_t length) {
    WakeForQueue(queue_.Push(line, length));
}

void CLogBase::WakeForQueue(bool wake) {
    // A thread that does not run takes no lines: they are dropped.
    if (wake && !PostToThread(kLogLineMessage, 0, 0)) queue_.Discard();
}

size_t FormatLogLineInto(wchar_t* out, uint64_t unixMilliseconds, DWORD threadId, const wchar_t* message) {
    LogTime t = ToLogTime(unixMilliseconds);
    int length = _snwprintf(out, kLogLineBufferChars - 1, L"[%02d-%02d-%02d %02d:%02d:%02d.%03d][%d]%s\r\n", t.year,
                            t.month, t.day, t.hour, t.minute, t.second, t.millisecond, static_cast<int>(threadId),
                            message);
    if (length < 0) {
        // A cut line still ends with CR LF.
        length = kLogLineBufferChars + 1;
        out[kLogLineBufferChars - 1] = L'\r';
        out[kLogLineBufferChars] = L'\n';
    }
    out[length] = L'\0';
    return static_cast<size_t>(length);
}

std::wstring FormatLogLineW(uint64_t unixMilliseconds, DWORD threadId, const wchar_t* message) {
    std::vector<wchar_t> line(kLogLineBufferChars + 2);
    size_t length = FormatLogLineInto(line.data(), unixMilliseconds, threadId, message);
    return std::wstring(line.data(), length);
}

std::string FormatLogLineA(uint64_t unixMilliseconds, DWORD threadId, const char* message) {
    LogTime t = ToLogTime(unixMilliseconds);
    std::vector<char> line(kLogLineBufferChars, '\0');
    int length = _snprintf(line.data(), kLogLineBufferChars - 1, "[%02d-%02d-%02d %02d:%02d:%02d.%03d][%d]%s\r\n",
                           t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond,
                           static_cast<int>(threadId), message);
    if (length >= 0) return std::string(line.data(), static_cast<size_t>(length));
    return std::string(line.data(), kLogLineBufferChars - 1) + "\r\n";
}

void InitLog(bool restart, const wchar_t* path, int maxMB) {
    int level = ReadLogLevelSetting();
    CLogBase& log = CLogBase::Instance();
    if (restart)
        log.Reopen(path, kVersionText, level, maxMB);
    else
        log.Open(path, kVersionText, level, maxMB);
}

void WriteLog(int level, const wchar_t* format, ...) {
    CLogBase& log = CLogBase::Instance();
    if (!format || !log.IsOpen() || level < log.Threshold()) return;
    // Both buffers on the stack, not cleared: a line costs no allocation.
    wchar_t message[kLogLineBufferChars];
    va_list args;
    va_start(args, format);
    _vsnwprintf(message, kLogLineBufferChars - 1, format, args);
    va_end(args);
    message[kLogLineBufferChars - 1] = L'\0';
    wchar_t line[kLogLineBufferChars + 2];
    size_t length = FormatLogLineInto(line, log.ClockBase() + GetTickCount64(), GetCurrentThreadId(), message);
    log.QueueLine(line, length);
}

void WriteLogA(int level, const char* format, ...) {
    CLogBase& log = CLogBase::Instance();
    if (!format || !log.IsOpen()) return;
    std::vector<char> message(kLogLineBufferChars, '\0');
    va_list args;
    va_start(args, format);
    _vsnprintf(message.data(), kLogLineBufferChars - 1, format, args);
    va_end(args);
    std::string line = FormatLogLineA(log.ClockBase() + GetTickCount64(), GetCurrentThreadId(), message.data());
    log.QueueLine(line.data(), line.size());
}
