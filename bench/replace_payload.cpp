// Puts another archive into a copy of the setup program as its payload
// resource, so that the benchmark can build setup programs around its own
// archives without building the project again.
//   replace_payload.exe SETUP.exe ARCHIVE.7z
#include <windows.h>

#include <cstdio>
#include <vector>

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        fwprintf(stderr, L"usage: replace_payload SETUP.exe ARCHIVE.7z\n");
        return 2;
    }
    HANDLE file = CreateFileW(argv[2], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        fwprintf(stderr, L"cannot open %ls\n", argv[2]);
        return 1;
    }
    LARGE_INTEGER size{};
    GetFileSizeEx(file, &size);
    std::vector<char> archive(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    BOOL complete = ReadFile(file, archive.data(), static_cast<DWORD>(archive.size()), &read, nullptr) &&
                    read == archive.size();
    CloseHandle(file);
    if (!complete) {
        fwprintf(stderr, L"cannot read %ls\n", argv[2]);
        return 1;
    }

    HANDLE update = BeginUpdateResourceW(argv[1], FALSE);
    if (!update) {
        fwprintf(stderr, L"cannot update %ls\n", argv[1]);
        return 1;
    }
    // The resource compiler stores type names in capitals; the language is the payload's own.
    BOOL replaced = UpdateResourceW(update, L"ACTIVE7Z", MAKEINTRESOURCEW(132),
                                    MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED), archive.data(),
                                    static_cast<DWORD>(archive.size()));
    if (!EndUpdateResourceW(update, !replaced) || !replaced) {
        fwprintf(stderr, L"cannot replace the payload of %ls\n", argv[1]);
        return 1;
    }
    return 0;
}
