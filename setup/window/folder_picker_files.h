// The folder picker's program on disk. The setup program carries it as a
// resource and writes it into a fresh folder of a random name under the
// temporary folder, made by this program relative to the temporary folder's
// handle with the administrators-only descriptor (Users may read and run it,
// only administrators may change it): the program the signed-in user's token
// runs is the one written, even though the temporary folder is the user's.
// This program never runs or loads it itself. It is removed through its
// handles once the picker has ended; a folder left by a setup program that
// ended while its picker ran is removed by the next one.
#pragma once

#include <windows.h>

#include <string>

#include "foundation/checked_folder.h"

// The resource that holds the picker program (setup/res/setup.rc.in).
inline constexpr wchar_t kFolderPickerResourceType[] = L"FolderPicker";
inline constexpr UINT kFolderPickerResourceId = 136;
inline constexpr wchar_t kFolderPickerExeName[] = L"KestranoFolderPicker.exe";

class PickerProgramFile {
public:
    PickerProgramFile() = default;
    ~PickerProgramFile() { Remove(); }
    PickerProgramFile(const PickerProgramFile&) = delete;
    PickerProgramFile& operator=(const PickerProgramFile&) = delete;

    // Writes the program from this module's resource into a new folder under
    // the temporary folder; false (with nothing left behind) when the
    // resource is missing or no folder or file could be made.
    bool Write();
    // The program's path, to start it by.
    const std::wstring& Path() const { return path_; }
    // Deletes the program and its folder through their handles (the picker
    // must have ended); true when both are gone.
    bool Remove();

private:
    CheckedFolder folder_;
    std::wstring path_;
};

// Removes the picker folders earlier runs left under the temporary folder:
// real folders the administrators made, never a link or another user's folder.
void RemoveLeftPickerFolders();
