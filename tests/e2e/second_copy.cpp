#include "second_copy.h"

#include "foundation/handles.h"
#include "held_instance_lock.h"
#include "test_processes.h"

SecondCopyRun RunSecondCopy(const std::wstring& program) {
    HeldInstanceLock firstCopy;
    if (!firstCopy.Held()) return SecondCopyRun();
    return RunUntilMessageBox(program);
}

SecondCopyRun RunUntilMessageBox(const std::wstring& program, const wchar_t* windowClass, bool* windowShown) {
    SecondCopyRun run;
    if (windowShown) *windowShown = false;
    StartedProcess second = StartProgram(program, L"");
    if (!second.process) return run;
    HWND box = nullptr;
    run.shown = WaitUntil(
        [&] {
            if (windowClass && windowShown && !*windowShown) {
                HWND window = FindWindowW(windowClass, nullptr);
                *windowShown = window && IsWindowVisible(window);
            }
            box = FindMessageBoxOf(second.processId);
            return box && !MessageBoxText(box).empty();
        },
        30000);
    if (run.shown) {
        run.text = MessageBoxText(box);
        run.caption = WindowTitle(box);
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
    run.ended = WaitForExit(second, 30000, &run.exitCode);
    EndProcess(second);
    return run;
}

std::wstring CopyWithBrokenSkin(const std::wstring& program, const wchar_t* copyName, const wchar_t* type, UINT id) {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    std::wstring copy = std::wstring(temp) + copyName;
    if (!CopyFileW(program.c_str(), copy.c_str(), FALSE)) return std::wstring();
    HANDLE update = BeginUpdateResourceW(copy.c_str(), FALSE);
    if (!update) return std::wstring();
    static const char kNoZip[] = "this is no zip";
    BOOL replaced = UpdateResourceW(update, type, MAKEINTRESOURCEW(id), MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL),
                                    const_cast<char*>(kNoZip), sizeof(kNoZip));
    if (!EndUpdateResourceW(update, !replaced) || !replaced) return std::wstring();
    return copy;
}
