// Facts about the running Windows: the major version read once at start-up,
// the bitness of Windows, and the user interface language rule.
#pragma once

#include <windows.h>

// Reads the Windows version with GetVersionExW; done once by the programs' start-up.
void RememberWindowsVersion();
// The major version read by RememberWindowsVersion (read now if it has not run yet).
DWORD GetWindowsMajorVersion();
// True on Vista and later: created files and folders receive the "Users" entry.
bool IsVistaOrLater();

// True when Windows itself is 64-bit, also for a 32-bit program under WoW64.
bool Is64BitWindows();

// True when the language is Chinese (Taiwan, PRC, Hong Kong or Singapore).
bool IsChineseLanguage(LANGID language);
// True when the user's interface texts are to be Chinese.
bool IsChineseUI();
