// logread: prints a log file of the setup program or the uninstaller as UTF-8 text.
//   logread.exe FILE.log        every record's text
//   logread.exe /keys FILE.log  each record prefixed with its kind and key
#include <windows.h>

#include <cstdio>
#include <string>

#include "foundation/log_record.h"
#include "log_reader.h"

int wmain(int argc, wchar_t** argv) {
    bool showKeys = false;
    const wchar_t* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (wcscmp(argv[i], L"/keys") == 0)
            showKeys = true;
        else
            path = argv[i];
    }
    if (!path) {
        fprintf(stderr, "usage: logread [/keys] FILE.log\n");
        return 2;
    }
    LogReadResult log = ReadLogFile(path);
    for (const LogEntry& entry : log.entries) {
        if (showKeys) printf("[kind %u key %u] ", entry.kind, entry.key);
        if (entry.kind == kLogRecordResetMarker) printf("(reset marker) ");
        fwrite(entry.text.data(), 1, entry.text.size(), stdout);
        if (entry.text.empty() || entry.text.back() != '\n') printf("\n");
    }
    if (!log.ok) {
        fprintf(stderr, "logread: %s at offset %llu\n", log.error.c_str(),
                static_cast<unsigned long long>(log.badOffset));
        return 1;
    }
    return 0;
}
