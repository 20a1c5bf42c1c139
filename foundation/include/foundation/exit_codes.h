// The exit codes both programs end with, for whoever started them (a
// deployment tool reads them): the values follow the Windows Installer's.
#pragma once

// The work is done (or the user chose to end it).
inline constexpr int kExitSuccess = 0;
// The program could not do its work: its window could not be shown, or the
// installation or removal failed.
inline constexpr int kExitFailed = 1603;
