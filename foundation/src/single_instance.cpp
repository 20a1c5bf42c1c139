#include "foundation/single_instance.h"

#include <objbase.h>

#include "foundation/product.h"
#include "foundation/system_info.h"

bool SilentMode = false;

namespace {
HANDLE g_setupMutex = nullptr;
HANDLE g_uninstallMutex = nullptr;
HINSTANCE g_instance = nullptr;

// Creates the mutex with initial ownership; null when another program holds the
// name. A mutex that exists but may not be opened (made by an elevated copy,
// say) is another program's too.
HANDLE CreateSingleInstanceMutex(const wchar_t* name) {
    HANDLE mutex = CreateMutexW(nullptr, TRUE, name);
    DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS || (!mutex && error == ERROR_ACCESS_DENIED)) {
        if (mutex) CloseHandle(mutex);
        return nullptr;
    }
    return mutex ? mutex : INVALID_HANDLE_VALUE;  // a mutex that cannot be made does not stop the program
}

void CloseMutexHandle(HANDLE& mutex) {
    if (mutex && mutex != INVALID_HANDLE_VALUE) CloseHandle(mutex);
    mutex = nullptr;
}
}  // namespace

const wchar_t* SetupAlreadyRunningText(bool chinese) {
    return chinese ? L"安装程序已经在运行!" : L"The installation program is running!";
}
const wchar_t* SetupAlreadyRunningCaption(bool chinese) {
    return chinese ? L"提示" : L"tip";
}
const wchar_t* UninstallAlreadyRunningText(bool chinese) {
    return chinese ? L"卸载程序已经在运行!" : L"The uninstall program is running!";
}
const wchar_t* UninstallAlreadyRunningCaption(bool chinese) {
    return chinese ? L"提示" : L"Info";
}

bool AcquireSetupInstance(HINSTANCE instance) {
    if (FAILED(CoInitialize(nullptr))) return false;
    HANDLE mutex = CreateSingleInstanceMutex(kSetupMutexName);
    if (!mutex) {
        if (!SilentMode) {
            bool chinese = IsChineseUI();
            MessageBoxW(nullptr, SetupAlreadyRunningText(chinese), SetupAlreadyRunningCaption(chinese), MB_OK);
        }
        CoUninitialize();
        return false;
    }
    g_setupMutex = mutex;
    g_instance = instance;
    RememberWindowsVersion();
    return true;
}

void ReleaseSetupInstance() {
    CloseMutexHandle(g_setupMutex);
    CoUninitialize();
}

bool AcquireUninstallInstance(HINSTANCE instance, bool showMessage) {
    HANDLE mutex = CreateSingleInstanceMutex(kUninstallMutexName);
    if (!mutex) {
        if (showMessage) {
            bool chinese = IsChineseUI();
            MessageBoxW(nullptr, UninstallAlreadyRunningText(chinese), UninstallAlreadyRunningCaption(chinese), MB_OK);
        }
        return false;
    }
    g_uninstallMutex = mutex;  // held until the program ends, also when COM fails below
    if (FAILED(CoInitialize(nullptr))) return false;
    g_instance = instance;
    RememberWindowsVersion();
    return true;
}

void ReleaseUninstallInstance() {
    CloseMutexHandle(g_uninstallMutex);
    CoUninitialize();
}

HINSTANCE GetProgramInstance() {
    return g_instance;
}
