// The sample client's launcher, "Launch.exe": notes how it was started and runs
// until it is ended.
//   /record=FILE   where to append its command line; by default
//                  %TEMP%\kestrano-launch.txt, so that a test can see the
//                  switches a shortcut or the setup program passed.
#include "sample_window.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR commandLine, int) {
    std::wstring record = SwitchValue(commandLine, L"/record");
    if (record.empty()) {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        record = std::wstring(temp) + L"kestrano-launch.txt";
    }
    AppendLine(record, std::wstring(L"args=") + commandLine);
    return RunMessageLoop();
}
