// Starting a program as the signed-in user, not with this program's
// administrator rights: the client the setup program starts at the end of a
// windowed installation faces the network for a whole class and must not run
// elevated, and the folder picker, which shows the shell's folder browser,
// must not put the shell's menus in front of a user with administrator
// rights. A program is started by the desktop shell
// (IShellDispatch2::ShellExecute of the shell's own desktop window, which
// runs with the user's token), or else with a copy of the desktop shell's
// token, both only when the shell's own token is not elevated; when neither
// gives an unelevated start, the program is not started.
#pragma once

#include <windows.h>

#include <string>

enum class UnelevatedStart {
    Started,           // started by one of the ways below
    NotStarted,        // no unelevated way: logged, not started
};

// True when the token is elevated (TokenElevation); true as well when it
// cannot be asked, so that no check passes on an unknown answer.
bool IsTokenElevated(HANDLE token);
// Whether the desktop shell (whose token is given; may be null when it cannot
// be had) may start the client: only when its token is not elevated. Under
// Wine (underWine) always.
bool DesktopShellMayStart(HANDLE shellToken, bool underWine);
// The desktop shell's process token (the process of GetShellWindow), for
// duplicating; invalid when there is no shell or it cannot be opened.
HANDLE OpenDesktopShellToken();

// Starts program (a full path) with the user's own unelevated token. When this
// process is not elevated itself, it starts it directly.
UnelevatedStart StartUnelevated(const std::wstring& program);
// The same with arguments (the command line after the program's name; may be
// empty); what names the program in the log lines ("the client").
UnelevatedStart StartUnelevated(const std::wstring& program, const std::wstring& arguments, const wchar_t* what);
