#include "folder_picker_run.h"

#include <vector>

#include "folder_picker_files.h"
#include "folder_picker_pipe.h"
#include "foundation/folder_answer.h"
#include "foundation/handles.h"
#include "foundation/log.h"
#include "foundation/log_plain_copy.h"
#include "foundation/unelevated_start.h"

namespace {

// How long a started picker has to open the pipe (a busy machine may take
// seconds to start a program), and to end once it has answered or its pipe has closed.
constexpr DWORD kConnectTimeoutMs = 60000;
constexpr DWORD kPickerEndTimeoutMs = 10000;

// Removes the program once its picker has ended; a picker that does not end
// in time keeps it, and the next run removes the folder.
void RemoveWhenEnded(PickerProgramFile& program, ULONG pickerProcess) {
    UniqueHandle process(pickerProcess ? OpenProcess(SYNCHRONIZE, FALSE, pickerProcess) : nullptr);
    if (process) WaitForSingleObject(process.Get(), kPickerEndTimeoutMs);
    const DWORD start = GetTickCount();
    while (!program.Remove() && GetTickCount() - start < kPickerEndTimeoutMs) Sleep(100);
}

}  // namespace

std::wstring FolderPickerArguments(const std::wstring& pipeName, const FolderPickRequest& request) {
    std::wstring arguments = L"\"/pipe:" + pipeName + L"\" /lang:" + (request.chinese ? L"zh" : L"en");
    // A folder from the browser holds no quote; one that does is not passed on.
    std::wstring start = request.startFolder.find(L'"') == std::wstring::npos ? request.startFolder : std::wstring();
    // Backslashes before the closing quote are doubled, else they would escape it ("C:\\" for "C:\").
    size_t ending = 0;
    while (ending < start.size() && start[start.size() - 1 - ending] == L'\\') ++ending;
    if (!start.empty()) arguments += L" \"/start:" + start + std::wstring(ending, L'\\') + L"\"";
    const RECT& r = request.windowPlace;
    if (r.right > r.left && r.bottom > r.top) {
        wchar_t place[80] = {};
        _snwprintf(place, 79, L" /over:%ld,%ld,%ld,%ld", r.left, r.top, r.right, r.bottom);
        arguments += place;
    }
    return arguments;
}

CFolderPickerRun::~CFolderPickerRun() { Stop(); }

bool CFolderPickerRun::Begin(const FolderPickRequest& request) {
    if (IsRunning()) return false;
    Stop();  // joins a run whose result was not taken
    request_ = request;
    result_ = FolderPick{};
    return Start("FolderPicker", nullptr) == 0;
}

FolderPick CFolderPickerRun::TakeResult() {
    Stop();
    return std::move(result_);
}

int CFolderPickerRun::Run(void*) {
    result_ = Pick();
    if (request_.window) PostMessageW(request_.window, WM_FOLDER_PICKED, 0, 0);
    return 0;
}

FolderPick CFolderPickerRun::Pick() {
    FolderPick pick;
    RemoveLeftPickerFolders();
    PickerProgramFile program;
    if (!program.Write()) return pick;
    std::vector<BYTE> user;
    PickerAnswerPipe pipe;
    if (!DesktopUserSid(user) || !pipe.Create(user.data())) {
        WriteLog(3, L"the folder picker's pipe could not be made: %s", WindowsErrorText(GetLastError()).c_str());
        return pick;
    }
    // The picker's browser may come to the front over this window.
    AllowSetForegroundWindow(ASFW_ANY);
    if (StartUnelevated(program.Path(), FolderPickerArguments(pipe.Name(), request_), L"the folder picker") !=
        UnelevatedStart::Started)
        return pick;
    const PipeWait connected = pipe.WaitForClient(GetStopEvent(), kConnectTimeoutMs);
    if (connected != PipeWait::Done) {
        WriteLog(3, connected == PipeWait::TimedOut ? L"the folder picker did not open its pipe in time"
                                                    : L"the folder picker did not open its pipe");
        pipe.Close();
        RemoveWhenEnded(program, 0);
        return pick;
    }
    const ULONG pickerProcess = pipe.ClientProcessId();
    std::string bytes;
    const PipeWait read = pipe.ReadAnswer(GetStopEvent(), bytes);
    pipe.Close();
    if (read == PipeWait::Stopped) {
        pick.outcome = FolderPickOutcome::Cancelled;
    } else {
        const FolderAnswer answer = read == PipeWait::Done ? ParseFolderAnswer(bytes) : FolderAnswer{};
        switch (answer.kind) {
            case FolderAnswerKind::Chosen:
                pick.outcome = FolderPickOutcome::Chosen;
                pick.folder = answer.folder;
                WriteLog(3, L"the folder picker answered %s", pick.folder.c_str());
                break;
            case FolderAnswerKind::Cancelled:
                pick.outcome = FolderPickOutcome::Cancelled;
                break;
            case FolderAnswerKind::Malformed:
                pick.outcome = FolderPickOutcome::Refused;
                WriteLog(3, L"the folder picker's answer was refused (%u bytes)", static_cast<unsigned>(bytes.size()));
                break;
        }
    }
    RemoveWhenEnded(program, pickerProcess);
    return pick;
}
