#include "unzip_log.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

void UnzipLog::WriteToHandler(const wchar_t* format, ...) const {
    std::vector<wchar_t> line(kLogLineBufferChars, L'\0');
    va_list args;
    va_start(args, format);
    _vsnwprintf(line.data(), kLogLineBufferChars - 1, format, args);
    va_end(args);
    callback_(user_, line.data());
}
