// Registry values and shell links: the free functions under the install
// manager's registration steps.
#pragma once

#include <windows.h>

// Writes text as REG_SZ, creating the key; a null or empty name writes the default value.
bool WriteRegString(HKEY root, const wchar_t* subKey, const wchar_t* valueName, const wchar_t* text);
class CheckedFolder;

// Saves a shell link named linkName into the folder: the link is built in
// memory and written relative to the folder's handle (a fresh file renamed
// over an earlier one), never through a path. arguments may be null.
bool CreateFileShortcut(const wchar_t* target, const CheckedFolder& folder, const wchar_t* linkName,
                        const wchar_t* workingFolder, const wchar_t* description, const wchar_t* arguments);

// Names of the shortcuts, by language.
struct ShortcutNames {
    const wchar_t* linkName;
    const wchar_t* description;
    const wchar_t* uninstallLinkName;
    const wchar_t* uninstallDescription;
};
const ShortcutNames& ShortcutNamesFor(bool chinese);

// The product's web site written as "URLInfoAbout" (a build setting).
const wchar_t* AboutUrlHost();

// kAppPathKey and kUrlProtocolKey: foundation/client_contract.h.
