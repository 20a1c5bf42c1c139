#include "foundation/unelevated_start.h"

#include <exdisp.h>
#include <shldisp.h>
#include <shlobj.h>
#include <shlwapi.h>

#include "foundation/handles.h"
#include "foundation/host_quirks.h"
#include "foundation/log.h"

namespace {

// The desktop's shell view through the shell's own window list, and from it
// the shell's dispatch object, whose ShellExecute runs in the shell's process.
bool StartThroughDesktopShell(const std::wstring& program, const std::wstring& arguments) {
    ScopedCoInit com;
    ComPtr<IShellWindows> windows;
    if (FAILED(CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER, IID_IShellWindows, windows.PutVoid())))
        return false;
    VARIANT location{};
    VariantInit(&location);
    location.vt = VT_I4;
    location.lVal = CSIDL_DESKTOP;
    VARIANT empty{};
    VariantInit(&empty);
    long window = 0;
    ComPtr<IDispatch> desktop;
    if (windows->FindWindowSW(&location, &empty, SWC_DESKTOP, &window, SWFO_NEEDDISPATCH, desktop.Put()) != S_OK ||
        !desktop)
        return false;
    ComPtr<IServiceProvider> services;
    if (FAILED(desktop->QueryInterface(IID_IServiceProvider, services.PutVoid()))) return false;
    ComPtr<IShellBrowser> browser;
    if (FAILED(services->QueryService(SID_STopLevelBrowser, IID_IShellBrowser, browser.PutVoid()))) return false;
    ComPtr<IShellView> view;
    if (FAILED(browser->QueryActiveShellView(view.Put())) || !view) return false;
    ComPtr<IDispatch> background;
    if (FAILED(view->GetItemObject(SVGIO_BACKGROUND, IID_IDispatch, background.PutVoid()))) return false;
    ComPtr<IShellFolderViewDual> folderView;
    if (FAILED(background->QueryInterface(IID_IShellFolderViewDual, folderView.PutVoid()))) return false;
    ComPtr<IDispatch> application;
    if (FAILED(folderView->get_Application(application.Put())) || !application) return false;
    ComPtr<IShellDispatch2> shell;
    if (FAILED(application->QueryInterface(IID_IShellDispatch2, shell.PutVoid()))) return false;
    UniqueBstr file(program.c_str());
    VARIANT none{};
    VariantInit(&none);
    UniqueBstr argumentText(arguments.c_str());
    VARIANT args{};
    VariantInit(&args);
    if (!arguments.empty()) {
        args.vt = VT_BSTR;
        args.bstrVal = argumentText.Get();
    }
    VARIANT show{};
    VariantInit(&show);
    show.vt = VT_I4;
    show.lVal = SW_SHOWNORMAL;
    return SUCCEEDED(shell->ShellExecute(file.Get(), args, none, none, show));
}

// A primary copy of the desktop shell's token, started with.
bool StartWithShellToken(const std::wstring& program, const std::wstring& arguments, HANDLE shellToken) {
    HANDLE duplicate = nullptr;
    if (!DuplicateTokenEx(shellToken, TOKEN_QUERY | TOKEN_DUPLICATE | TOKEN_ASSIGN_PRIMARY | TOKEN_ADJUST_DEFAULT |
                                          TOKEN_ADJUST_SESSIONID,
                          nullptr, SecurityImpersonation, TokenPrimary, &duplicate))
        return false;
    UniqueHandle token(duplicate);
    std::wstring commandLine = L"\"" + program + L"\"";
    if (!arguments.empty()) commandLine += L" " + arguments;
    std::wstring folder = program.substr(0, program.find_last_of(L'\\') == std::wstring::npos ? 0 : program.find_last_of(L'\\'));
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessWithTokenW(token.Get(), 0, program.c_str(), &commandLine[0], 0, nullptr,
                                 folder.empty() ? nullptr : folder.c_str(), &startup, &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

}  // namespace

bool IsTokenElevated(HANDLE token) {
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    if (!GetTokenInformation(token, TokenElevation, &elevation, sizeof(elevation), &size)) return true;
    return elevation.TokenIsElevated != 0;
}

bool DesktopShellMayStart(HANDLE shellToken, bool underWine) {
    // Wine gives every process an elevated token, keeps no integrity levels
    // and registers no shell window in its desktop: there is no unelevated
    // token to be had, and the shell starts the client as Wine starts any program.
    if (underWine) return true;
    return shellToken && !IsTokenElevated(shellToken);
}

HANDLE OpenDesktopShellToken() {
    HWND shellWindow = GetShellWindow();
    DWORD processId = 0;
    if (!shellWindow || !GetWindowThreadProcessId(shellWindow, &processId) || processId == 0) return nullptr;
    UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (!process) return nullptr;
    HANDLE token = nullptr;
    if (!OpenProcessToken(process.Get(), TOKEN_QUERY | TOKEN_DUPLICATE, &token)) return nullptr;
    return token;
}

UnelevatedStart StartUnelevated(const std::wstring& program) { return StartUnelevated(program, L"", L"the client"); }

UnelevatedStart StartUnelevated(const std::wstring& program, const std::wstring& arguments, const wchar_t* what) {
    HANDLE own = nullptr;
    bool elevated = true;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &own)) {
        UniqueHandle ownToken(own);
        elevated = IsTokenElevated(ownToken.Get());
    }
    if (!elevated) {
        const HINSTANCE result = ShellExecuteW(nullptr, L"open", program.c_str(),
                                               arguments.empty() ? nullptr : arguments.c_str(), nullptr, SW_SHOW);
        if (reinterpret_cast<INT_PTR>(result) > 32) return UnelevatedStart::Started;
        WriteLog(3, L"%s could not be started: %s", what, program.c_str());
        return UnelevatedStart::NotStarted;
    }
    // Both ways give the program the desktop shell's token: only when that
    // token is not elevated itself (with UAC off, or a shell started as
    // administrator, it is, and the program would run elevated all the same).
    UniqueHandle shellToken(OpenDesktopShellToken());
    if (!DesktopShellMayStart(shellToken.Get(), RunningUnderWine())) {
        WriteLog(3, L"the desktop shell runs elevated (or cannot be asked); it does not start %s", what);
    } else if (StartThroughDesktopShell(program, arguments)) {
        WriteLog(3, L"%s was started by the desktop shell: %s", what, program.c_str());
        return UnelevatedStart::Started;
    } else if (shellToken && StartWithShellToken(program, arguments, shellToken.Get())) {
        WriteLog(3, L"%s was started with the desktop shell's token: %s", what, program.c_str());
        return UnelevatedStart::Started;
    }
    WriteLog(3, L"%s was not started: no unelevated token to start it with (%s)", what, program.c_str());
    return UnelevatedStart::NotStarted;
}
