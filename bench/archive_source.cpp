// The payload's two ways into the unpacking, for the benchmark: written to a
// temporary archive in the install folder and unpacked from that file (as the
// setup program did), or unpacked straight from the bytes Windows maps with
// the program (as it does now; here the archive file mapped the same way).
// Both through the setup program's own unpacking (the payload library), into
// a fresh folder each time, the rounds alternating. Prints each round and the
// medians of wall time, and the bytes the temporary archive wrote.
//   archive_source.exe ARCHIVE.7z WORK_FOLDER ROUNDS
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/checked_folder.h"
#include "foundation/removal.h"
#include "payload/payload.h"

namespace {

double Seconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Only failures are shown; the per-file lines are not.
void Quiet(void*, const wchar_t* line) {
    if (wcsstr(line, L"Error") || wcsstr(line, L"fail")) fwprintf(stderr, L"%ls\n", line);
}

// The earlier way: the bytes written to "Active.7z" in the folder, unpacked
// from that file, the file deleted.
bool ThroughTemporaryArchive(const ArchiveSource& bytes, const std::wstring& folder) {
    const std::wstring archive = folder + L"\\Active.7z";
    HANDLE file = CreateFileW(archive.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        fwprintf(stderr, L"cannot create %ls, error %lu\n", archive.c_str(), GetLastError());
        return false;
    }
    DWORD written = 0;
    const bool wrote = WriteFile(file, bytes.bytes, static_cast<DWORD>(bytes.size), &written, nullptr) &&
                       written == bytes.size;
    CloseHandle(file);
    if (!wrote) fwprintf(stderr, L"cannot write %ls, error %lu\n", archive.c_str(), GetLastError());
    UnzipLogHandler log{Quiet, nullptr};
    const bool unpacked = wrote && Unzip7zFrom(ArchiveSource::File(archive.c_str()), folder.c_str(), nullptr, &log);
    DeleteFileW(archive.c_str());
    return unpacked;
}

bool FromMemory(const ArchiveSource& bytes, const std::wstring& folder) {
    UnzipLogHandler log{Quiet, nullptr};
    return Unzip7zFrom(bytes, folder.c_str(), nullptr, &log);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 4) {
        fwprintf(stderr, L"usage: archive_source.exe ARCHIVE.7z WORK_FOLDER ROUNDS\n");
        return 2;
    }
    const std::wstring work = argv[2];
    const int rounds = _wtoi(argv[3]);
    HANDLE file = CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 1;
    LARGE_INTEGER size{};
    GetFileSizeEx(file, &size);
    HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    const void* view = mapping ? MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0) : nullptr;
    if (!view) return 1;
    const ArchiveSource bytes = ArchiveSource::Memory(view, static_cast<size_t>(size.QuadPart));

    // A round's folder, removed by its name in the work folder.
    const auto RemoveRound = [](const std::wstring& workFolder, const std::wstring& round) {
        const CheckedFolder parent = CheckedFolder::Open(workFolder);
        if (parent) CrtRecurseRemoveDirectory(parent, round.substr(workFolder.size() + 1), kRemoveFilesAndFolders);
    };
    std::vector<double> temporary, memory;
    for (int round = 0; round < rounds; ++round) {
        for (int way = 0; way < 2; ++way) {
            // Alternating which goes first, so that neither always meets a warmer cache.
            const bool viaFile = (way == 0) == (round % 2 == 0);
            const std::wstring folder = work + L"\\round" + std::to_wstring(round) + (viaFile ? L"-file" : L"-memory");
            RemoveRound(work, folder);
            CreateDirectoryW(folder.c_str(), nullptr);
            const auto start = std::chrono::steady_clock::now();
            const bool ok = viaFile ? ThroughTemporaryArchive(bytes, folder) : FromMemory(bytes, folder);
            const double seconds = Seconds(std::chrono::steady_clock::now() - start);
            if (!ok) {
                fwprintf(stderr, L"round %d: unpacking %ls failed\n", round, viaFile ? L"through the file" : L"from memory");
                return 1;
            }
            (viaFile ? temporary : memory).push_back(seconds);
            wprintf(L"round %d %-24ls %.3f s\n", round, viaFile ? L"temporary archive" : L"mapped bytes", seconds);
            RemoveRound(work, folder);
        }
    }
    wprintf(L"archive: %lld bytes (written once more by the temporary archive)\n", size.QuadPart);
    wprintf(L"median, temporary archive: %.3f s\n", Median(temporary));
    wprintf(L"median, mapped bytes:      %.3f s\n", Median(memory));
    wprintf(L"difference:                %.3f s\n", Median(temporary) - Median(memory));
    return 0;
}
