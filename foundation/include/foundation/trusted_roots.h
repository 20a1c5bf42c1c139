// Where a walk to a folder may start: the folders Windows names from the
// machine's own settings (the Windows folder, the program-files roots, the
// all-users application data, Start menu and desktop) and the profile of the
// account that runs the program (named by the machine's profile list, not by
// the account's own settings). Every other folder is reached from its drive's
// root. The per-account shell folders (desktop, application data) come from
// the account's own registry, which a program of that account can change: they
// are no starting point for any walk but one that deletes a link of ours there.
#pragma once

#include <string>
#include <vector>

// A shell folder as Windows names it (a CSIDL value), as a full drive path
// ("C:\Users\pupil"); empty when Windows names none, or names a folder
// relative to the current one or on a share.
std::wstring ShellFolderPathOf(int csidl);

// The trusted roots in long form ("\\?\C:\ProgramData"), without a trailing
// separator, looked up once per process.
const std::vector<std::wstring>& TrustedRootPaths();

// The longest trusted root that is the long-form path itself or holds it;
// empty when none does (the walk then starts at the drive's root).
std::wstring TrustedRootOf(const std::wstring& longPath);
