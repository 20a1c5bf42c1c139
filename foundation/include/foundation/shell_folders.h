// The shell folders the programs put and remove the client's links in, as
// checked folders: the all-users desktop and Start-menu programs folder
// (named by the machine's own settings, reached without a link on the way),
// and the account's own desktop, opened as Windows names it, in which only a
// link of ours is ever deleted.
#pragma once

#include <windows.h>

#include "foundation/checked_folder.h"

CheckedFolder OpenCommonDesktop(DWORD access = 0);
CheckedFolder OpenCommonPrograms(DWORD access = 0);
CheckedFolder OpenUserDesktop(DWORD access = 0);
