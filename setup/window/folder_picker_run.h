// One run of the folder picker for the installer window's browse button, on a
// thread of its own so that the window keeps answering while the browser is
// open. The run writes the picker program out (folder_picker_files.h),
// creates the answer pipe (folder_picker_pipe.h), starts the picker as the
// signed-in user (foundation/unelevated_start.h: through the desktop shell,
// or with a copy of its token; never with this program's administrator
// rights, and never at all when no unelevated start is possible), reads its
// one answer, waits for it to end, removes its program, and posts
// WM_FOLDER_PICKED to the window. The answer is a standard user's text: it
// is taken only when it is well formed (foundation/folder_answer.h), and the
// window then checks the folder as it checks a typed one.
//
// Why a pipe and not WM_COPYDATA: a message the window let through from
// unelevated programs (ChangeWindowMessageFilterEx) could be sent by any of
// them at any time; the pipe exists only for this run, only its one client
// can connect, only the signed-in user may open it, and nothing longer than
// an answer is read from it.
#pragma once

#include <windows.h>

#include <string>

#include "foundation/base_thread.h"

// Posted to the window when a run has ended; the window then takes the result.
inline constexpr UINT WM_FOLDER_PICKED = WM_USER + 1238;

enum class FolderPickOutcome {
    Chosen,      // folder holds a well-formed folder
    Cancelled,   // the user closed the browser without one
    NotStarted,  // the picker could not be written, started or reached
    Refused,     // its answer was not well formed, or it ended without one
};

struct FolderPick {
    FolderPickOutcome outcome = FolderPickOutcome::NotStarted;
    std::wstring folder;
};

// What the picker is started with.
struct FolderPickRequest {
    HWND window = nullptr;  // told with WM_FOLDER_PICKED
    bool chinese = false;   // the window's language
    std::wstring startFolder;
    RECT windowPlace = {};  // the browser is centred over it
};

// The picker's command line after its program's name.
std::wstring FolderPickerArguments(const std::wstring& pipeName, const FolderPickRequest& request);

class CFolderPickerRun : public CBaseThread {
public:
    ~CFolderPickerRun() override;
    // Starts a run; false when one still runs or the thread cannot start.
    bool Begin(const FolderPickRequest& request);
    // On WM_FOLDER_PICKED: the run's result (the run's thread has ended).
    FolderPick TakeResult();

protected:
    int Run(void* param) override;

private:
    FolderPick Pick();

    FolderPickRequest request_;
    FolderPick result_;
};
