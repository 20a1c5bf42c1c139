// Whether this process can show a window anyone sees: not the system account,
// not session 0 (where services run, with no user's desktop), and on an
// interactive window station. Deployment tools run programs as the system
// account in session 0; a window there waits for a click that never comes.
#pragma once

#include <string>

struct DesktopFacts {
    bool systemAccount = false;         // the token's user is LocalSystem
    bool sessionZero = false;           // the process runs in session 0
    bool interactiveStation = true;     // the window station is visible (WSF_VISIBLE)
};

// The facts of the running process.
DesktopFacts CurrentDesktopFacts();
// True when a window could be seen: none of the facts above stands in the way.
bool CanShowWindow(const DesktopFacts& facts);
// What stands in the way, for the log ("system account, session 0"); empty when nothing.
std::wstring DescribeNoDesktop(const DesktopFacts& facts);
