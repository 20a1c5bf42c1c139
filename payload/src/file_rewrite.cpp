#include "file_rewrite.h"

#include <windows.h>

void ClearAttributesForRewrite(const wchar_t* path) {
    constexpr DWORD kBlocking = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    DWORD attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) || !(attributes & kBlocking))
        return;
    DWORD cleared = attributes & ~kBlocking;
    SetFileAttributesW(path, cleared ? cleared : FILE_ATTRIBUTE_NORMAL);
}
