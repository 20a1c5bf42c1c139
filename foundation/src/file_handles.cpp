#include "foundation/file_handles.h"

#include <winternl.h>

#include <cstddef>
#include <cstring>
#include <cwctype>

#include "foundation/host_quirks.h"

namespace {

constexpr DWORD kListBufferBytes = 64 * 1024;

using NtQueryObjectCall = NTSTATUS(NTAPI*)(HANDLE, OBJECT_INFORMATION_CLASS, PVOID, ULONG, PULONG);
using NtSetInformationFileCall = NTSTATUS(NTAPI*)(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG, FILE_INFORMATION_CLASS);
using RtlNtStatusToDosErrorCall = ULONG(NTAPI*)(NTSTATUS);
constexpr int kFileRenameInformation = 10;  // FILE_INFORMATION_CLASS value

// The native rename's argument (FILE_RENAME_INFORMATION): a name relative to
// RootDirectory when that is set.
struct RenameInformation {
    BOOLEAN replaceIfExists;
    HANDLE rootDirectory;
    ULONG fileNameLength;
    WCHAR fileName[1];
};

using NtCreateFileCall = NTSTATUS(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK, PLARGE_INTEGER,
                                          ULONG, ULONG, ULONG, ULONG, PVOID, ULONG);

// The native create, which alone opens a name relative to a folder handle;
// ntdll is part of every process, so it is looked up rather than imported.
NtCreateFileCall NativeCreate() {
    static const NtCreateFileCall create = reinterpret_cast<NtCreateFileCall>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtCreateFile")));
    return create;
}

// The Windows error of a native result.
DWORD DosErrorOf(NTSTATUS status) {
    static const auto toDosError = reinterpret_cast<RtlNtStatusToDosErrorCall>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlNtStatusToDosError")));
    return toDosError ? toDosError(status) : ERROR_ACCESS_DENIED;
}

std::wstring WithoutLongPrefix(const std::wstring& path) {
    if (path.compare(0, 4, L"\\\\?\\") == 0 && path.compare(0, 8, L"\\\\?\\UNC\\") != 0) return path.substr(4);
    return path;
}

}  // namespace

std::wstring LongFormOf(const std::wstring& path) {
    if (path.compare(0, 4, L"\\\\?\\") == 0) return path;
    std::wstring full(MAX_PATH, L'\0');
    DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), &full[0], nullptr);
    if (length >= full.size()) {
        full.assign(length + 1, L'\0');
        length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), &full[0], nullptr);
    }
    if (length == 0 || length >= full.size()) return path;
    full.resize(length);
    // Drive paths only; anything else stays as it was given.
    if (full.size() < 3 || full[1] != L':' || full[2] != L'\\') return path;
    return L"\\\\?\\" + full;
}

bool IsFullDrivePathText(const std::wstring& path) {
    const size_t start = path.compare(0, 4, L"\\\\?\\") == 0 ? 4 : 0;
    return path.size() >= start + 3 && path[start] < 0x80 && iswalpha(path[start]) && path[start + 1] == L':' &&
           path[start + 2] == L'\\';
}

UniqueHandle OpenWithoutFollowing(const std::wstring& path, DWORD access) {
    return UniqueHandle(CreateFileW(LongFormOf(path).c_str(), access | SYNCHRONIZE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

NtQueryObjectCall NativeQueryObject() {
    static const NtQueryObjectCall query = reinterpret_cast<NtQueryObjectCall>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryObject")));
    return query;
}

// The drive path of an object name: "\??\C:\..." (as Wine names files) or
// "\Device\HarddiskVolume1\..." with a drive letter that leads to that device.
std::wstring DrivePathOfObjectName(const std::wstring& name) {
    if (name.compare(0, 4, L"\\??\\") == 0 && name.size() >= 6 && name[5] == L':') return L"\\\\?\\" + name.substr(4);
    wchar_t drive[] = L"A:";
    for (wchar_t letter = L'A'; letter <= L'Z'; ++letter) {
        drive[0] = letter;
        wchar_t device[MAX_PATH] = {};
        if (!QueryDosDeviceW(drive, device, MAX_PATH)) continue;
        const size_t length = wcslen(device);
        if (name.size() > length && name[length] == L'\\' && name.compare(0, length, device) == 0)
            return std::wstring(L"\\\\?\\") + drive + name.substr(length);
    }
    return std::wstring();
}

// The object's name as Windows keeps it, for paths longer than the final-path
// call takes under Wine.
std::wstring ObjectNameOf(HANDLE handle) {
    NtQueryObjectCall query = NativeQueryObject();
    if (!query) return std::wstring();
    std::vector<LONGLONG> buffer(8192);
    ULONG needed = 0;
    const ULONG size = static_cast<ULONG>(buffer.size() * sizeof(LONGLONG));
    if (query(handle, ObjectNameInformation, buffer.data(), size, &needed) < 0) return std::wstring();
    const auto* info = reinterpret_cast<const OBJECT_NAME_INFORMATION*>(buffer.data());
    if (!info->Name.Buffer) return std::wstring();
    return std::wstring(info->Name.Buffer, info->Name.Length / sizeof(wchar_t));
}

UniqueHandle CreateChildByHandle(HANDLE folder, const std::wstring& name, DWORD access, ULONG disposition,
                                 ULONG options, DWORD sharing, DWORD fileAttributes, PSECURITY_DESCRIPTOR descriptor,
                                 LONG* status) {
    NtCreateFileCall create = NativeCreate();
    if (status) *status = static_cast<LONG>(0xC0000001L);  // STATUS_UNSUCCESSFUL
    if (!create || name.empty() || name.size() > 0x7FFF || name.find(L'\\') != std::wstring::npos) {
        SetLastError(ERROR_INVALID_NAME);
        return UniqueHandle();
    }
    UNICODE_STRING objectName;
    objectName.Buffer = const_cast<wchar_t*>(name.c_str());
    objectName.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
    objectName.MaximumLength = objectName.Length;
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &objectName, OBJ_CASE_INSENSITIVE, folder, descriptor);
    IO_STATUS_BLOCK io{};
    HANDLE child = nullptr;
    const NTSTATUS result =
        create(&child, access | SYNCHRONIZE, &attributes, &io, nullptr, fileAttributes, sharing, disposition,
               options | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_REPARSE_POINT, nullptr, 0);
    if (status) *status = result;
    if (result < 0) {
        SetLastError(DosErrorOf(result));
        return UniqueHandle();
    }
    return UniqueHandle(child);
}

UniqueHandle OpenChildWithoutFollowing(HANDLE folder, const std::wstring& name, DWORD access) {
    return CreateChildByHandle(folder, name, access, FILE_OPEN, FILE_OPEN_FOR_BACKUP_INTENT,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
}

UniqueHandle OpenOrCreateChildFile(HANDLE folder, const std::wstring& name, DWORD access, DWORD sharing) {
    if (name.size() > 255 || name.find_first_of(L"\\/:") != std::wstring::npos) return UniqueHandle();
    return CreateChildByHandle(folder, name, access | FILE_READ_ATTRIBUTES, FILE_OPEN_IF, FILE_NON_DIRECTORY_FILE,
                               sharing, FILE_ATTRIBUTE_NORMAL);
}

UniqueHandle OpenChildToDelete(HANDLE folder, const std::wstring& parentPath, const std::wstring& name, DWORD access) {
    UniqueHandle child = OpenChildWithoutFollowing(folder, name, access);
    // Windows opens a read-only file for deletion: the attribute is cleared
    // through the handle. Only Wine needs the attribute cleared by name first.
    if (child || !RunningUnderWine() || name.find(L'\\') != std::wstring::npos) return child;
    const std::wstring path = LongFormOf(parentPath + L"\\" + name);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    const DWORD notPlainFile = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & notPlainFile) || !(attributes & FILE_ATTRIBUTE_READONLY))
        return child;
    SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    return OpenChildWithoutFollowing(folder, name, access);
}

bool RenameIntoFolderByHandle(HANDLE entry, HANDLE folder, const std::wstring& name, bool replace) {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    static const auto setInformation = reinterpret_cast<NtSetInformationFileCall>(
        reinterpret_cast<void*>(GetProcAddress(ntdll, "NtSetInformationFile")));
    if (!setInformation || name.empty() || name.size() > 0x7FFF || name.find_first_of(L"\\/") != std::wstring::npos) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    const size_t nameBytes = name.size() * sizeof(wchar_t);
    std::vector<LONGLONG> buffer((offsetof(RenameInformation, fileName) + nameBytes) / sizeof(LONGLONG) + 1);
    auto* info = reinterpret_cast<RenameInformation*>(buffer.data());
    info->replaceIfExists = replace ? TRUE : FALSE;
    info->rootDirectory = folder;
    info->fileNameLength = static_cast<ULONG>(nameBytes);
    memcpy(info->fileName, name.data(), nameBytes);
    IO_STATUS_BLOCK status{};
    const NTSTATUS result = setInformation(entry, &status, info, static_cast<ULONG>(buffer.size() * sizeof(LONGLONG)),
                                           static_cast<FILE_INFORMATION_CLASS>(kFileRenameInformation));
    if (result >= 0) return true;
    SetLastError(DosErrorOf(result));
    return false;
}

DWORD AttributesOfHandle(HANDLE handle) {
    FILE_BASIC_INFO info{};
    if (!GetFileInformationByHandleEx(handle, FileBasicInfo, &info, sizeof(info))) return INVALID_FILE_ATTRIBUTES;
    return info.FileAttributes;
}

bool IsLinkAttributes(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool IsRealFolderAttributes(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) && !IsLinkAttributes(attributes);
}

std::wstring FinalPathOfHandle(HANDLE handle) {
    std::wstring path(MAX_PATH, L'\0');
    DWORD length = GetFinalPathNameByHandleW(handle, &path[0], static_cast<DWORD>(path.size()), 0);
    if (length >= path.size()) {
        path.assign(length + 1, L'\0');
        length = GetFinalPathNameByHandleW(handle, &path[0], static_cast<DWORD>(path.size()), 0);
        if (length >= path.size()) length = 0;
    }
    path.resize(length);
    // Wine's final-path call stops at MAX_PATH characters; the object's own
    // name, with its device turned into a drive, is the same answer.
    if (path.empty()) path = DrivePathOfObjectName(ObjectNameOf(handle));
    // Only drive paths: a volume without a drive letter or a network share is no place to walk.
    if (path.compare(0, 4, L"\\\\?\\") == 0 && path.size() >= 6 && path[5] == L':') return path;
    return std::wstring();
}

DWORD LinkCountOfHandle(HANDLE handle) {
    FILE_STANDARD_INFO info{};
    if (!GetFileInformationByHandleEx(handle, FileStandardInfo, &info, sizeof(info))) return 0;
    return info.NumberOfLinks;
}

bool ClearReadOnlyByHandle(HANDLE handle) {
    FILE_BASIC_INFO info{};
    if (!GetFileInformationByHandleEx(handle, FileBasicInfo, &info, sizeof(info))) return false;
    if (!(info.FileAttributes & FILE_ATTRIBUTE_READONLY)) return true;
    info.FileAttributes &= ~FILE_ATTRIBUTE_READONLY;
    if (info.FileAttributes == 0) info.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    // Zero times leave the entry's times as they are.
    info.CreationTime.QuadPart = info.LastAccessTime.QuadPart = info.LastWriteTime.QuadPart =
        info.ChangeTime.QuadPart = 0;
    return SetFileInformationByHandle(handle, FileBasicInfo, &info, sizeof(info)) != FALSE;
}

bool SetAttributesByHandle(HANDLE handle, DWORD attributes) {
    FILE_BASIC_INFO info{};
    // Zero times leave the entry's times as they are.
    info.FileAttributes = attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
    return SetFileInformationByHandle(handle, FileBasicInfo, &info, sizeof(info)) != FALSE;
}

bool DeleteByHandle(HANDLE handle) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof(disposition)) != FALSE;
}

UniqueHandle CopyIntoFolderByHandle(HANDLE source, HANDLE folder, const std::wstring& name, DWORD access) {
    UniqueHandle copy = CreateChildByHandle(folder, name, GENERIC_WRITE | DELETE | FILE_READ_ATTRIBUTES | access,
                                            FILE_CREATE, FILE_NON_DIRECTORY_FILE, 0, FILE_ATTRIBUTE_NORMAL);
    if (!copy) return copy;
    LARGE_INTEGER start{};
    bool copied = SetFilePointerEx(source, start, nullptr, FILE_BEGIN) != FALSE;
    std::vector<BYTE> buffer(1 << 20);
    while (copied) {
        DWORD read = 0, written = 0;
        if (!ReadFile(source, buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr)) copied = false;
        if (!copied || read == 0) break;
        copied = WriteFile(copy.Get(), buffer.data(), read, &written, nullptr) && written == read;
    }
    if (copied && FlushFileBuffers(copy.Get())) return copy;
    const DWORD error = GetLastError();
    DeleteByHandle(copy.Get());
    SetLastError(error);
    return UniqueHandle();
}

bool ListFolderByHandle(HANDLE folder, std::vector<FolderEntry>& entries) {
    entries.clear();
    std::vector<LONGLONG> buffer(kListBufferBytes / sizeof(LONGLONG));
    FILE_INFO_BY_HANDLE_CLASS infoClass = FileIdBothDirectoryRestartInfo;
    for (;;) {
        if (!GetFileInformationByHandleEx(folder, infoClass, buffer.data(), kListBufferBytes)) {
            return GetLastError() == ERROR_NO_MORE_FILES;
        }
        infoClass = FileIdBothDirectoryInfo;
        const BYTE* at = reinterpret_cast<const BYTE*>(buffer.data());
        for (;;) {
            const auto* info = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(at);
            std::wstring name(info->FileName, info->FileNameLength / sizeof(wchar_t));
            if (name != L"." && name != L"..") entries.push_back({name, info->FileAttributes});
            if (info->NextEntryOffset == 0) break;
            at += info->NextEntryOffset;
        }
    }
}

bool SamePath(const std::wstring& a, const std::wstring& b) {
    const std::wstring left = WithoutLongPrefix(a), right = WithoutLongPrefix(b);
    return CompareStringOrdinal(left.c_str(), static_cast<int>(left.size()), right.c_str(),
                                static_cast<int>(right.size()), TRUE) == CSTR_EQUAL;
}
