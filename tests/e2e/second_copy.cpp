#include "second_copy.h"

#include "foundation/handles.h"
#include "test_processes.h"

SecondCopyRun RunSecondCopy(const std::wstring& program, const wchar_t* mutexName) {
    SecondCopyRun run;
    UniqueHandle firstCopy(CreateMutexW(nullptr, TRUE, mutexName));
    if (!firstCopy) return run;
    StartedProcess second = StartProgram(program, L"");
    if (!second.process) return run;
    HWND box = nullptr;
    run.shown = WaitUntil(
        [&] {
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
