// checked_copy_probe.exe: a program built with the run-time checks of the
// shipped programs (cmake/Hardening.cmake) and linked as they are, for the
// tests. It copies as many bytes as its command line says into a buffer of
// 16 bytes:
//   checked_copy_probe memcpy N   string.h's memcpy into a 16-byte global, next to another
//   checked_copy_probe strcpy N   string.h's strcpy into a 16-byte member, before another
//   checked_copy_probe stack N    byte by byte into a 16-byte local array
// Neither global nor member copy reaches past its enclosing object, so only the
// checked copies stop them; the local array's copy runs over the canary and
// the return address. A stopped program ends with the code of the exception
// that stopped it, without a debugger.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

char g_buffer[16];
char g_next[16];

struct Record {
    char name[16];
    char spare[16];
};

LONG WINAPI EndWithExceptionCode(EXCEPTION_POINTERS* exception) {
    ExitProcess(exception->ExceptionRecord->ExceptionCode);
}

__attribute__((noinline)) int CopyIntoGlobal(const char* text, size_t length) {
    memcpy(g_buffer, text, length);
    return g_buffer[0] + g_next[0];
}

__attribute__((noinline)) int CopyIntoMember(const char* text) {
    Record record{};
    strcpy(record.name, text);
    return record.name[0] + record.spare[0];
}

__attribute__((noinline)) int CopyOntoStack(const char* text, size_t length) {
    char buffer[16];
    // Through a pointer the compiler does not follow: no copy is checked here.
    volatile char* target = buffer;
    for (size_t i = 0; i < length; ++i) target[i] = text[i];
    return buffer[0];
}

}  // namespace

int main(int argc, char** argv) {
    SetUnhandledExceptionFilter(EndWithExceptionCode);
    if (argc != 3) return 2;
    const std::string how = argv[1];
    const size_t length = strtoul(argv[2], nullptr, 10);
    const std::string text(length, 'x');
    if (how == "memcpy") CopyIntoGlobal(text.c_str(), length);
    else if (how == "strcpy") CopyIntoMember(text.c_str());
    else if (how == "stack") CopyOntoStack(text.c_str(), length);
    else return 2;
    return 0;
}
