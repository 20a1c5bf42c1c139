#include "dialog_answerer.h"

#include "test_processes.h"

namespace {

struct ChildSearch {
    const wchar_t* className;
    bool found;
};

BOOL CALLBACK MatchChildClass(HWND child, LPARAM param) {
    auto* search = reinterpret_cast<ChildSearch*>(param);
    if (WindowClass(child) == search->className) search->found = true;
    return !search->found;
}

bool HasChildOfClass(HWND parent, const wchar_t* className) {
    ChildSearch search = {className, false};
    EnumChildWindows(parent, MatchChildClass, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

bool IsDialog(HWND window) { return WindowClass(window) == L"#32770" && IsWindowVisible(window); }

// The folder browser of a folder picker (KestranoFolderPicker.exe) of this session.
BOOL CALLBACK MatchPickerBrowser(HWND window, LPARAM param) {
    if (!IsDialog(window) || !HasChildOfClass(window, L"SysTreeView32")) return TRUE;
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    wchar_t path[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    if (!process || !QueryFullProcessImageNameW(process.Get(), 0, path, &size)) return TRUE;
    const wchar_t* name = wcsrchr(path, L'\\');
    if (lstrcmpiW(name ? name + 1 : path, L"KestranoFolderPicker.exe") != 0) return TRUE;
    *reinterpret_cast<HWND*>(param) = window;
    return FALSE;
}

HWND FindPickerBrowser() {
    HWND found = nullptr;
    EnumWindows(MatchPickerBrowser, reinterpret_cast<LPARAM>(&found));
    return found;
}

}  // namespace

DialogAnswerer::DialogAnswerer(std::function<void(HWND, const SeenDialog&)> handler)
    : handler_(std::move(handler)), thread_([this] { Watch(); }) {}

DialogAnswerer::~DialogAnswerer() {
    stop_ = true;
    thread_.join();
}

std::vector<SeenDialog> DialogAnswerer::Seen() {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
}

void DialogAnswerer::PressButton(HWND dialog, int id) {
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

void DialogAnswerer::Watch() {
    HWND last = nullptr;
    while (!stop_) {
        HWND dialog = FindWindowOf(GetCurrentProcessId(), IsDialog);
        if (!dialog) dialog = FindPickerBrowser();
        if (dialog && dialog != last) {
            // Let the dialog finish setting itself up before it is read.
            Sleep(150);
            SeenDialog seen;
            seen.caption = WindowTitle(dialog);
            seen.isFolderBrowser = HasChildOfClass(dialog, L"SysTreeView32");
            GetWindowThreadProcessId(dialog, &seen.processId);
            if (!seen.isFolderBrowser) seen.text = MessageBoxText(dialog);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                seen_.push_back(seen);
            }
            last = dialog;
            handler_(dialog, seen);
        }
        Sleep(30);
    }
}
