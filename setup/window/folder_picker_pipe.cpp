#include "folder_picker_pipe.h"

#include <sddl.h>

#include <vector>

#include "foundation/acl.h"
#include "foundation/folder_answer.h"
#include "foundation/product.h"
#include "foundation/unelevated_start.h"

namespace {

// What the user may do with the pipe: read and write its data and
// attributes, read its security; no FILE_CREATE_PIPE_INSTANCE (FILE_APPEND_DATA).
constexpr DWORD kClientRights =
    FILE_READ_DATA | FILE_WRITE_DATA | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | READ_CONTROL | SYNCHRONIZE;

bool SidText(PSID sid, std::wstring& text) {
    wchar_t* raw = nullptr;
    if (!ConvertSidToStringSidW(sid, &raw)) return false;
    LocalMemory owned(raw);
    text = raw;
    return true;
}

std::wstring RandomPipeName() {
    GUID id{};
    if (FAILED(CoCreateGuid(&id))) return std::wstring();
    wchar_t name[96] = {};
    _snwprintf(name, 95, L"\\\\.\\pipe\\%s-folder-%08lx%04x%04x%02x%02x%02x%02x%02x%02x%02x%02x", kProductName,
               id.Data1, id.Data2, id.Data3, id.Data4[0], id.Data4[1], id.Data4[2], id.Data4[3], id.Data4[4],
               id.Data4[5], id.Data4[6], id.Data4[7]);
    return name;
}

}  // namespace

bool DesktopUserSid(std::vector<BYTE>& sid) {
    UniqueHandle shellToken(OpenDesktopShellToken());
    if (shellToken) {
        DWORD size = 0;
        GetTokenInformation(shellToken.Get(), TokenUser, nullptr, 0, &size);
        std::vector<BYTE> buffer(size);
        if (size != 0 && GetTokenInformation(shellToken.Get(), TokenUser, buffer.data(), size, &size)) {
            PSID user = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
            const BYTE* bytes = static_cast<const BYTE*>(user);
            sid.assign(bytes, bytes + GetLengthSid(user));
            return true;
        }
    }
    return OwnUserSid(sid);
}

bool PickerAnswerPipe::Create(PSID user) {
    Close();
    std::wstring userText;
    if (!user || !IsValidSid(user) || !SidText(user, userText)) return false;
    wchar_t rights[16] = {};
    _snwprintf(rights, 15, L"0x%lx", static_cast<unsigned long>(kClientRights));
    const std::wstring sddl = L"D:P(A;;" + std::wstring(rights) + L";;;" + userText + L")S:(ML;;NW;;;ME)";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
        return false;
    LocalMemory ownedDescriptor(descriptor);
    SECURITY_ATTRIBUTES security = {sizeof(security), descriptor, FALSE};
    name_ = RandomPipeName();
    if (name_.empty()) return false;
    const DWORD openMode = PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE;
    const DWORD pipeMode = PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS;
    pipe_.Reset(CreateNamedPipeW(name_.c_str(), openMode, pipeMode, 1, 0, static_cast<DWORD>(kFolderAnswerMaxBytes), 0,
                                 &security));
    ioDone_.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!pipe_ || !ioDone_) {
        Close();
        return false;
    }
    io_ = OVERLAPPED{};
    io_.hEvent = ioDone_.Get();
    if (ConnectNamedPipe(pipe_.Get(), &io_)) return true;
    const DWORD error = GetLastError();
    if (error == ERROR_IO_PENDING) {
        ioPending_ = true;
        return true;
    }
    // Connected between creating and waiting: the event is set by hand.
    if (error == ERROR_PIPE_CONNECTED) {
        SetEvent(ioDone_.Get());
        return true;
    }
    Close();
    return false;
}

PipeWait PickerAnswerPipe::WaitForIo(HANDLE stop, DWORD timeoutMs, DWORD& transferred) {
    transferred = 0;
    if (!ioPending_) return PipeWait::Done;
    const HANDLE waits[] = {ioDone_.Get(), stop};
    const DWORD woken = WaitForMultipleObjects(stop ? 2 : 1, waits, FALSE, timeoutMs);
    if (woken != WAIT_OBJECT_0) {
        CancelIo(pipe_.Get());
        GetOverlappedResult(pipe_.Get(), &io_, &transferred, TRUE);
        ioPending_ = false;
        return woken == WAIT_TIMEOUT ? PipeWait::TimedOut : woken == WAIT_OBJECT_0 + 1 ? PipeWait::Stopped
                                                                                      : PipeWait::Failed;
    }
    ioPending_ = false;
    return GetOverlappedResult(pipe_.Get(), &io_, &transferred, FALSE) ? PipeWait::Done : PipeWait::Failed;
}

PipeWait PickerAnswerPipe::WaitForClient(HANDLE stop, DWORD timeoutMs) {
    if (!pipe_) return PipeWait::Failed;
    DWORD transferred = 0;
    return WaitForIo(stop, timeoutMs, transferred);
}

PipeWait PickerAnswerPipe::ReadAnswer(HANDLE stop, std::string& bytes) {
    bytes.clear();
    if (!pipe_) return PipeWait::Failed;
    // One byte more than the largest answer: a message that fills it is too long.
    std::string buffer(kFolderAnswerMaxBytes + 1, '\0');
    ResetEvent(ioDone_.Get());
    io_ = OVERLAPPED{};
    io_.hEvent = ioDone_.Get();
    DWORD transferred = 0;
    if (!ReadFile(pipe_.Get(), &buffer[0], static_cast<DWORD>(buffer.size()), &transferred, &io_)) {
        if (GetLastError() != ERROR_IO_PENDING) return PipeWait::Failed;
        ioPending_ = true;
        const PipeWait waited = WaitForIo(stop, INFINITE, transferred);
        if (waited != PipeWait::Done) return waited;
    }
    if (transferred > kFolderAnswerMaxBytes) return PipeWait::Failed;
    buffer.resize(transferred);
    bytes = std::move(buffer);
    return PipeWait::Done;
}

ULONG PickerAnswerPipe::ClientProcessId() const {
    ULONG id = 0;
    return pipe_ && GetNamedPipeClientProcessId(pipe_.Get(), &id) ? id : 0;
}

void PickerAnswerPipe::Close() {
    if (pipe_ && ioPending_) {
        CancelIo(pipe_.Get());
        DWORD transferred = 0;
        GetOverlappedResult(pipe_.Get(), &io_, &transferred, TRUE);
    }
    ioPending_ = false;
    pipe_.Reset();
    ioDone_.Reset();
}
