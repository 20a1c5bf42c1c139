// Answers the dialogs that the code under test opens on its own thread
// (message boxes) or has the folder picker show (the folder browser, in the
// picker's own process): a second thread finds each new dialog of this
// process or of a folder picker, records its caption and text, and lets a
// handler press a button.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct SeenDialog {
    std::wstring caption;
    std::wstring text;  // a message box's text; empty for other dialogs
    bool isFolderBrowser = false;
    DWORD processId = 0;  // whose dialog it is
};

class DialogAnswerer {
public:
    // The handler gets each dialog once and answers it (for example PressButton).
    explicit DialogAnswerer(std::function<void(HWND, const SeenDialog&)> handler);
    ~DialogAnswerer();
    DialogAnswerer(const DialogAnswerer&) = delete;
    DialogAnswerer& operator=(const DialogAnswerer&) = delete;

    std::vector<SeenDialog> Seen();

    // Presses a dialog's button (IDOK, IDYES, IDNO, IDCANCEL).
    static void PressButton(HWND dialog, int id);

private:
    void Watch();

    std::function<void(HWND, const SeenDialog&)> handler_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<SeenDialog> seen_;
    std::thread thread_;
};
