// The process's COM security. Both programs run with administrator rights and
// talk over COM to programs of the session (the desktop shell, WMI, screen
// readers), whose other programs are not trusted with those rights. Who may
// call in, how calls are authenticated, and which marshalling is accepted are
// set once for the process, before the first COM call that could marshal.
// Under Wine CoInitializeSecurity is accepted and enforces nothing; the
// settings are tested as they are built (ProcessComSecuritySettings).
#pragma once

#include <windows.h>

#include <string>

#include "foundation/handles.h"

// What CoInitializeSecurity is given.
struct ComSecuritySettings {
    // Who may call in, as SDDL. Local calls only (COM_RIGHTS_EXECUTE |
    // COM_RIGHTS_EXECUTE_LOCAL) from the system account, the administrators,
    // the interactive user and the process's own user, at medium integrity or
    // above; owner and group are the process's own user.
    std::wstring accessSddl;
    // Every call signed and encrypted (RPC_C_AUTHN_LEVEL_PKT_PRIVACY).
    DWORD authenticationLevel = 0;
    // A server that is called may learn who calls, not act as this process
    // (RPC_C_IMP_LEVEL_IDENTIFY); WMI's proxies get impersonation of their own.
    DWORD impersonationLevel = 0;
    // EOAC_NO_CUSTOM_MARSHAL (only the system's unmarshalers), EOAC_DISABLE_AAA
    // (no server started as this process's administrator), EOAC_SECURE_REFS.
    DWORD capabilities = 0;
};

// The settings of a process whose token user is ownUserSid ("S-1-5-21-...").
ComSecuritySettings ProcessComSecuritySettings(const std::wstring& ownUserSid);

// What setting them came to: the error of the call that failed, or S_OK.
struct ComSecurityResult {
    HRESULT error = S_OK;
    const wchar_t* failedCall = L"";
    bool Succeeded() const { return SUCCEEDED(error); }
};

// Gives the settings to CoInitializeSecurity, from a thread in an apartment.
ComSecurityResult ApplyComSecuritySettings(const ComSecuritySettings& settings);

// The settings of this process's user, applied from a thread of its own that
// keeps the multithreaded apartment, and with it the settings, until the
// object goes: no other thread's apartment changes, and no message loop is needed.
class ProcessComSecurity {
public:
    ProcessComSecurity();
    ~ProcessComSecurity();
    ProcessComSecurity(const ProcessComSecurity&) = delete;
    ProcessComSecurity& operator=(const ProcessComSecurity&) = delete;
    const ComSecurityResult& Result() const { return result_; }

private:
    static DWORD WINAPI KeepApartment(void* self);

    ComSecurityResult result_;
    UniqueHandle ready_;
    UniqueHandle stop_;
    UniqueHandle thread_;
};
