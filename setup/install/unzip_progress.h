// The windowed installation's progress while the payload is unpacked: the
// entry share, scaled to 90%, posted to the installer window once above 10%.
#pragma once

#include <windows.h>

// The percentage WindowedUnzipProgress posts for an entry (posted only when above 10).
int UnzipProgressPercent(UINT32 entryIndex, UINT32 entryCount);
// An unpacking progress callback (the user pointer is not used): posts the
// entry's percentage to the installer window when it is above 10.
void WindowedUnzipProgress(void* user, UINT32 entryIndex, UINT32 entryCount);
