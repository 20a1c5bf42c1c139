#include "foundation/desktop_session.h"

#include <windows.h>

#include <vector>

#include "foundation/handles.h"

namespace {

bool RunsAsSystemAccount() {
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return false;
    UniqueHandle token(raw);
    DWORD size = 0;
    GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &size);
    if (size == 0) return false;
    std::vector<BYTE> buffer(size);
    if (!GetTokenInformation(token.Get(), TokenUser, buffer.data(), size, &size)) return false;
    const TOKEN_USER* user = reinterpret_cast<const TOKEN_USER*>(buffer.data());
    return IsWellKnownSid(user->User.Sid, WinLocalSystemSid) != FALSE;
}

bool RunsInSessionZero() {
    DWORD session = 0;
    if (!ProcessIdToSessionId(GetCurrentProcessId(), &session)) return false;
    return session == 0;
}

bool WindowStationIsVisible() {
    HWINSTA station = GetProcessWindowStation();
    if (!station) return false;
    USEROBJECTFLAGS flags{};
    DWORD needed = 0;
    if (!GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof(flags), &needed)) return true;
    return (flags.dwFlags & WSF_VISIBLE) != 0;
}

}  // namespace

DesktopFacts CurrentDesktopFacts() {
    DesktopFacts facts;
    facts.systemAccount = RunsAsSystemAccount();
    facts.sessionZero = RunsInSessionZero();
    facts.interactiveStation = WindowStationIsVisible();
    return facts;
}

bool CanShowWindow(const DesktopFacts& facts) {
    return !facts.systemAccount && !facts.sessionZero && facts.interactiveStation;
}

std::wstring DescribeNoDesktop(const DesktopFacts& facts) {
    std::wstring text;
    auto add = [&text](const wchar_t* part) {
        if (!text.empty()) text += L", ";
        text += part;
    };
    if (facts.systemAccount) add(L"system account");
    if (facts.sessionZero) add(L"session 0");
    if (!facts.interactiveStation) add(L"window station not interactive");
    return text;
}
