// The command line and exit codes of instance_probe.exe, the stand-in for the
// setup program and the uninstaller in the single-instance tests.
//   /setup or /uninstall   which guard to take
//   /silent                set SilentMode first, as the setup program's silent road does
//   /hold=MS               keep the guard that long, then release it (default 0)
//   /linger=MS             keep running that long after the release (default 0)
//   /status=FILE           append what happened, one word a line (see below)
#pragma once

// The exit codes. A refused copy ends with 0, as the real programs do.
inline constexpr unsigned long kProbeRefused = 0;
inline constexpr unsigned long kProbeAcquired = 1;
inline constexpr unsigned long kProbeBadArguments = 2;

// Lines of the status file, in the order they are written:
//   "acquired" or "refused";
//   "com=1" when the main thread's COM was initialised at that point, else "com=0";
//   after acquiring: "instance=1" when GetProgramInstance gives the module handle, else "instance=0";
//   after the release: "released" and again "com=..".
