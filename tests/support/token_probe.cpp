// token_probe.exe: writes whether its own token is elevated ("1" or "0") into
// a file beside itself, named after it with ".elevated" added, so that a test
// learns with which token a program it had started runs.
#include <windows.h>

#include <string>

#include "foundation/handles.h"
#include "foundation/unelevated_start.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    wchar_t own[MAX_PATH] = {};
    if (!GetModuleFileNameW(nullptr, own, MAX_PATH)) return 1;
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return 1;
    UniqueHandle token(raw);
    const char answer = IsTokenElevated(token.Get()) ? '1' : '0';
    // Written under a temporary name and renamed, so that the test never reads it half-written.
    const std::wstring result = std::wstring(own) + L".elevated";
    const std::wstring incomplete = result + L".new";
    UniqueHandle file(CreateFileW(incomplete.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    if (!file) return 1;
    DWORD written = 0;
    const bool ok = WriteFile(file.Get(), &answer, 1, &written, nullptr) && written == 1;
    file.Reset();
    return ok && MoveFileExW(incomplete.c_str(), result.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}
