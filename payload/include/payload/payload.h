// Unpacking the payload: the 7z archive carried as a resource of the setup
// program is written to a temporary file and unpacked with the LZMA SDK's 7z
// decoders into the install folder, block by block as the bytes are decoded
// (see unpack_run.h).
#pragma once

#include <windows.h>

// Resource holding the payload archive.
inline constexpr UINT kPayloadResourceId = 132;
inline constexpr wchar_t kPayloadResourceType[] = L"Active7z";
// The temporary archive file in the install folder.
inline constexpr wchar_t kPayloadTempFileName[] = L"Active.7z";
// The decoder's general failure code, used for a file that cannot be written.
inline constexpr int kUnzipWriteFailed = 11;

// Called with the user pointer, the index of the entry about to be handled and
// the number of entries of the archive.
using UnzipProgressCallback = void (*)(void* user, UINT32 entryIndex, UINT32 entryCount);
struct UnzipProgressHandler {
    UnzipProgressCallback callback;
    void* user;
};

// True when every entry was unpacked into destFolder. handler may be null.
bool Unzip7z(const wchar_t* archivePath, const wchar_t* destFolder, const UnzipProgressHandler* handler);

// Writes a resource of the module to a new file; false when it is missing,
// empty or the file cannot be created.
bool ExtractResourceToFile(const wchar_t* path, HMODULE module, UINT resourceId, const wchar_t* resourceType);
