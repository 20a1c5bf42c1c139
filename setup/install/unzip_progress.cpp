#include "unzip_progress.h"

#include "main_frame_access.h"

int UnzipProgressPercent(UINT32 entryIndex, UINT32 entryCount) {
    if (entryCount == 0) return 0;
    UINT32 share = (entryIndex * 100) / entryCount;
    return static_cast<int>(share * 0.9);
}

void WindowedUnzipProgress(void*, UINT32 entryIndex, UINT32 entryCount) {
    int percent = UnzipProgressPercent(entryIndex, entryCount);
    if (percent > 10) PostInstallProgress(percent);
}
