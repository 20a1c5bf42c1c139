// Where the unpacking's log lines go: to the caller's log handler, formatted
// here, or, when there is none, to the process log through foundation's
// WriteLog at level 3, exactly as a direct WriteLog call writes them.
#pragma once

#include "foundation/log.h"
#include "payload/payload.h"

class UnzipLog {
public:
    // handler may be null, or have no callback: the process log.
    explicit UnzipLog(const UnzipLogHandler* handler)
        : callback_(handler ? handler->callback : nullptr), user_(handler ? handler->user : nullptr) {}

    // A line in WriteLog's format; the arguments are passed on as they are.
    // May be called on several threads at once.
    template <typename... Args>
    void Write(const wchar_t* format, Args... args) const {
        if (callback_) {
            WriteToHandler(format, args...);
        } else {
            WriteLog(kLevel, format, args...);
        }
    }

private:
    static constexpr int kLevel = 3;

    // Formats the line as WriteLog does (cut at kLogLineBufferChars - 1
    // characters) and hands it to the callback.
    void WriteToHandler(const wchar_t* format, ...) const;

    UnzipLogCallback callback_;
    void* user_;
};
