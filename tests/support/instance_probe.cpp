// instance_probe.exe: takes the setup program's or the uninstaller's
// single-instance guard the way those programs' entries do, reports what
// happened through its exit code and an optional status file, and so lets the
// tests run several "copies" of either program side by side.
#include <windows.h>
#include <objbase.h>

#include <string>

#include "foundation/single_instance.h"
#include "instance_probe.h"

namespace {

bool HasSwitch(const std::wstring& commandLine, const wchar_t* name) {
    return commandLine.find(name) != std::wstring::npos;
}

// The text after "NAME=" up to the next space; empty when the switch is absent.
std::wstring SwitchValue(const std::wstring& commandLine, const wchar_t* name) {
    std::wstring prefix = std::wstring(name) + L"=";
    size_t start = commandLine.find(prefix);
    if (start == std::wstring::npos) return std::wstring();
    start += prefix.size();
    if (start < commandLine.size() && commandLine[start] == L'"') {
        size_t end = commandLine.find(L'"', start + 1);
        return commandLine.substr(start + 1, end == std::wstring::npos ? std::wstring::npos : end - start - 1);
    }
    size_t end = commandLine.find(L' ', start);
    return commandLine.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
}

DWORD MillisecondsOf(const std::wstring& commandLine, const wchar_t* name) {
    std::wstring value = SwitchValue(commandLine, name);
    return value.empty() ? 0 : static_cast<DWORD>(wcstoul(value.c_str(), nullptr, 10));
}

class StatusFile {
public:
    explicit StatusFile(std::wstring path) : path_(std::move(path)) {}
    void Write(const char* line) const {
        if (path_.empty()) return;
        HANDLE file = CreateFileW(path_.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return;
        std::string text = std::string(line) + "\r\n";
        DWORD written = 0;
        WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        CloseHandle(file);
    }

private:
    std::wstring path_;
};

// Whether COM is initialised on this thread: a further CoInitialize then
// answers S_FALSE. The probe's own call is balanced at once.
bool ComInitialised() {
    HRESULT result = CoInitialize(nullptr);
    if (SUCCEEDED(result)) CoUninitialize();
    return result == S_FALSE;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR rawCommandLine, int) {
    std::wstring commandLine = rawCommandLine ? rawCommandLine : L"";
    bool setup = HasSwitch(commandLine, L"/setup");
    bool uninstall = HasSwitch(commandLine, L"/uninstall");
    if (setup == uninstall) return static_cast<int>(kProbeBadArguments);
    if (HasSwitch(commandLine, L"/silent")) SilentMode = true;
    StatusFile status(SwitchValue(commandLine, L"/status"));

    bool acquired = setup ? AcquireSetupInstance(instance) : AcquireUninstallInstance(instance);
    status.Write(acquired ? "acquired" : "refused");
    status.Write(ComInitialised() ? "com=1" : "com=0");
    if (!acquired) return static_cast<int>(kProbeRefused);
    status.Write(GetProgramInstance() == instance ? "instance=1" : "instance=0");

    Sleep(MillisecondsOf(commandLine, L"/hold"));
    if (setup)
        ReleaseSetupInstance();
    else
        ReleaseUninstallInstance();
    status.Write("released");
    status.Write(ComInitialised() ? "com=1" : "com=0");
    Sleep(MillisecondsOf(commandLine, L"/linger"));
    return static_cast<int>(kProbeAcquired);
}
