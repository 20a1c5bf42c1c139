// The pipe the folder picker answers on. The setup program creates it before
// it starts the picker, as the only instance of a new pipe of a random name
// (should anyone have made a pipe of that name first, creating it fails),
// for local clients only, in message mode, with a protected DACL that lets
// only the signed-in user (the desktop shell's token's user) open it to read
// and write, not make another instance, and a medium integrity label, so that
// the user's unelevated picker may open it and nobody else. What comes over
// it is a standard user's text: one message of at most kFolderAnswerMaxBytes
// is read, and nothing longer is taken (foundation/folder_answer.h).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "foundation/handles.h"

// How waiting on the pipe ended.
enum class PipeWait {
    Done,      // connected, or a whole message read
    Stopped,   // the stop event was set first
    TimedOut,  // the picker did not connect in time
    Failed,    // the pipe broke, or the message was too long
};

class PickerAnswerPipe {
public:
    PickerAnswerPipe() = default;
    ~PickerAnswerPipe() { Close(); }
    PickerAnswerPipe(const PickerAnswerPipe&) = delete;
    PickerAnswerPipe& operator=(const PickerAnswerPipe&) = delete;

    // Creates the pipe for the user (a SID) and starts waiting for its one
    // client; false when either fails.
    bool Create(PSID user);
    // "\\.\pipe\Kestrano-folder-..."
    const std::wstring& Name() const { return name_; }
    // Waits until the picker has connected, stop is set or the time is over.
    PipeWait WaitForClient(HANDLE stop, DWORD timeoutMs);
    // Waits for the one message and reads it whole into bytes; a message
    // longer than kFolderAnswerMaxBytes is not taken (Failed), nor is the
    // pipe's end before a message.
    PipeWait ReadAnswer(HANDLE stop, std::string& bytes);
    // The connected picker's process id; 0 when unknown.
    ULONG ClientProcessId() const;
    // Closes the pipe: a picker still running sees its end and stops.
    void Close();

private:
    PipeWait WaitForIo(HANDLE stop, DWORD timeoutMs, DWORD& transferred);

    UniqueHandle pipe_;
    UniqueHandle ioDone_;
    OVERLAPPED io_ = {};
    bool ioPending_ = false;
    std::wstring name_;
};

// The signed-in user the picker runs as: the desktop shell's token's user,
// else (no shell to ask, or this process not elevated) this process's own.
bool DesktopUserSid(std::vector<BYTE>& sid);
