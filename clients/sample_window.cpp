#include "sample_window.h"

HWND CreateSampleWindow(HINSTANCE instance, const wchar_t* className, const wchar_t* title, WNDPROC procedure) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = procedure ? procedure : DefWindowProcW;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = className;
    RegisterClassExW(&windowClass);
    return CreateWindowExW(0, className, title, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 320, 200, nullptr,
                           nullptr, instance, nullptr);
}

int RunMessageLoop() {
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return static_cast<int>(msg.wParam);
}

bool HasSwitch(const wchar_t* commandLine, const wchar_t* name) {
    return commandLine && wcsstr(commandLine, name) != nullptr;
}

std::wstring SwitchValue(const wchar_t* commandLine, const wchar_t* name) {
    if (!commandLine) return std::wstring();
    std::wstring prefix = std::wstring(name) + L"=";
    const wchar_t* start = wcsstr(commandLine, prefix.c_str());
    if (!start) return std::wstring();
    start += prefix.size();
    if (*start == L'"') {
        const wchar_t* end = wcschr(start + 1, L'"');
        return end ? std::wstring(start + 1, end) : std::wstring(start + 1);
    }
    const wchar_t* end = wcschr(start, L' ');
    return end ? std::wstring(start, end) : std::wstring(start);
}

void AppendLine(const std::wstring& path, const std::wstring& line) {
    HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    std::wstring text = line + L"\r\n";
    int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &utf8[0], size, nullptr, nullptr);
    DWORD written = 0;
    WriteFile(file, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
    CloseHandle(file);
}
