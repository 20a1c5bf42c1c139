// The usage reports of a windowed installation: its start (stage 0) and its
// end (stage 8, with the outcome).
#pragma once

void ReportInstallEvent(int stage, bool success);

// Ends the setup program while an install thread still sends its end report
// to a slow server: logs it, closes the log, releases the single-instance
// guard and ends the process with the exit code, without waiting for the server.
[[noreturn]] void EndSetupWithoutEndReport(unsigned exitCode);
