#include "unzip_log.h"

#include <cstdarg>
#include <cstdio>

void UnzipLog::WriteToHandler(const wchar_t* format, ...) const {
    wchar_t line[kLogLineBufferChars];
    va_list args;
    va_start(args, format);
    _vsnwprintf(line, kLogLineBufferChars - 1, format, args);
    va_end(args);
    line[kLogLineBufferChars - 1] = L'\0';
    callback_(user_, line);
}
