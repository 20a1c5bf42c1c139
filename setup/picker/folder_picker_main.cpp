// The folder picker: the small program behind the installer window's browse
// button. The setup program runs with administrator rights, and the shell's
// folder browser it would show offers the whole shell in its context menu
// (properties, security, a command prompt): so the setup program carries this
// program as a resource, writes it into a fresh folder of its own and starts
// it as the signed-in user, never with its own rights. The picker shows the
// browser with the window's texts and sends the folder chosen, or the cancel,
// as one message over the pipe the setup program created for it
// (foundation/folder_answer.h); the setup program checks it as typed text.
//   KestranoFolderPicker.exe /pipe:NAME /lang:zh|en [/start:FOLDER] [/over:LEFT,TOP,RIGHT,BOTTOM]
// /start is the folder the browser opens on, /over the setup window's place
// on the screen, which the browser is centred over. When the setup program
// goes away (its end of the pipe closes), the picker ends with it.
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cwchar>
#include <string>

#include "foundation/folder_answer.h"
#include "foundation/handles.h"

namespace {

enum PickerExit : int {
    kPickerAnswered = 0,
    kPickerBadCommandLine = 1,
    kPickerNoPipe = 2,
    kPickerSetupGone = 3,
    kPickerAnswerNotSent = 4,
};

struct PickerRequest {
    std::wstring pipe;
    bool chinese = false;
    std::wstring startFolder;
    bool hasOver = false;
    RECT over = {};
};

bool ReadOption(const wchar_t* argument, const wchar_t* name, std::wstring& value) {
    const size_t length = std::wcslen(name);
    if (_wcsnicmp(argument, name, length) != 0) return false;
    value = argument + length;
    return true;
}

bool ReadRequest(PickerRequest& request) {
    int count = 0;
    LocalMemory memory(CommandLineToArgvW(GetCommandLineW(), &count));
    auto** arguments = static_cast<wchar_t**>(memory.Get());
    if (!arguments) return false;
    std::wstring lang;
    for (int i = 1; i < count; ++i) {
        std::wstring value;
        if (ReadOption(arguments[i], L"/pipe:", value)) {
            request.pipe = value;
        } else if (ReadOption(arguments[i], L"/lang:", value)) {
            lang = value;
        } else if (ReadOption(arguments[i], L"/start:", value)) {
            request.startFolder = value.substr(0, MAX_PATH - 1);
        } else if (ReadOption(arguments[i], L"/over:", value)) {
            long l = 0, t = 0, r = 0, b = 0;
            request.hasOver = swscanf(value.c_str(), L"%ld,%ld,%ld,%ld", &l, &t, &r, &b) == 4 && r > l && b > t;
            request.over = RECT{l, t, r, b};
        }
    }
    request.chinese = lang == L"zh";
    return request.pipe.rfind(L"\\\\.\\pipe\\", 0) == 0 && (lang == L"zh" || lang == L"en");
}

// What the browser's callback needs.
struct BrowseContext {
    const PickerRequest* request;
};

void CentreOver(HWND dialog, const RECT& over) {
    RECT own = {};
    if (!GetWindowRect(dialog, &own)) return;
    const int width = own.right - own.left, height = own.bottom - own.top;
    int left = (over.left + over.right) / 2 - width / 2;
    int top = (over.top + over.bottom) / 2 - height / 2;
    // Kept on the monitor the setup window is on.
    MONITORINFO monitor = {sizeof(monitor)};
    if (GetMonitorInfoW(MonitorFromRect(&over, MONITOR_DEFAULTTONEAREST), &monitor)) {
        const RECT& work = monitor.rcWork;
        if (left + width > work.right) left = work.right - width;
        if (top + height > work.bottom) top = work.bottom - height;
        if (left < work.left) left = work.left;
        if (top < work.top) top = work.top;
    }
    SetWindowPos(dialog, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int CALLBACK BrowseCallback(HWND dialog, UINT msg, LPARAM, LPARAM data) {
    if (msg != BFFM_INITIALIZED) return 0;
    const PickerRequest& request = *reinterpret_cast<BrowseContext*>(data)->request;
    if (request.hasOver) CentreOver(dialog, request.over);
    SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(request.startFolder.c_str()));
    SetForegroundWindow(dialog);
    return 0;
}

// The shell's folder browser as the installer window has always shown it;
// empty when the user cancels or picks a folder without a file-system path.
std::wstring Browse(const PickerRequest& request) {
    ScopedCoInit com;
    wchar_t displayName[MAX_PATH] = {};
    BrowseContext context{&request};
    BROWSEINFOW info = {};
    info.hwndOwner = nullptr;
    info.pidlRoot = nullptr;
    info.pszDisplayName = displayName;
    info.lpszTitle = request.chinese ? L"请选择安装目录：" : L"folder choose：";
    info.ulFlags = BIF_NEWDIALOGSTYLE;
    info.lpfn = BrowseCallback;
    info.lParam = reinterpret_cast<LPARAM>(&context);
    PIDLIST_ABSOLUTE picked = SHBrowseForFolderW(&info);
    if (!picked) return std::wstring();
    wchar_t path[MAX_PATH] = {};
    const BOOL isPath = SHGetPathFromIDListW(picked, path);
    CoTaskMemFree(picked);
    return isPath ? std::wstring(path) : std::wstring();
}

// Waits on the pipe for the setup program to close its end (it never writes):
// then the picker has no one to answer and ends, browser and all.
DWORD WINAPI WatchSetup(void* pipe) {
    UniqueHandle done(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!done) return 0;
    OVERLAPPED read = {};
    read.hEvent = done.Get();
    char byte = 0;
    DWORD got = 0;
    if (!ReadFile(pipe, &byte, 1, &got, &read) && GetLastError() == ERROR_IO_PENDING)
        GetOverlappedResult(pipe, &read, &got, TRUE);
    ExitProcess(kPickerSetupGone);
}

bool SendAnswer(HANDLE pipe, const std::string& answer) {
    UniqueHandle done(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!done) return false;
    OVERLAPPED write = {};
    write.hEvent = done.Get();
    DWORD written = 0;
    if (!WriteFile(pipe, answer.data(), static_cast<DWORD>(answer.size()), &written, &write)) {
        if (GetLastError() != ERROR_IO_PENDING || !GetOverlappedResult(pipe, &write, &written, TRUE)) return false;
    }
    return written == answer.size();
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    PickerRequest request;
    if (!ReadRequest(request)) return kPickerBadCommandLine;
    // Only writing the answer and learning that the setup program has gone:
    // no right to make another instance of its pipe. Identification only,
    // should anything else serve a pipe of that name.
    const DWORD access = FILE_READ_DATA | FILE_WRITE_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
    UniqueHandle pipe(CreateFileW(request.pipe.c_str(), access, 0, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr));
    if (!pipe) return kPickerNoPipe;
    UniqueHandle watcher(CreateThread(nullptr, 0, WatchSetup, pipe.Get(), 0, nullptr));

    const std::wstring folder = Browse(request);
    // The setup program may bring its window back to the front.
    ULONG setupProcess = 0;
    if (GetNamedPipeServerProcessId(pipe.Get(), &setupProcess)) AllowSetForegroundWindow(setupProcess);
    const std::string answer = folder.empty() ? EncodeCancelled() : EncodeChosenFolder(folder);
    return SendAnswer(pipe.Get(), answer) ? kPickerAnswered : kPickerAnswerNotSent;
}
