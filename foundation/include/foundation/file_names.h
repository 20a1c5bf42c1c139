// What Windows makes of a file name part: names it takes for a device.
#pragma once

#include <string>

// True for a name part that Windows takes for a device, with or without an
// extension: CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9 (case ignored,
// blanks before the extension ignored; the superscript digits count too).
bool IsDosDeviceName(const std::wstring& part);
