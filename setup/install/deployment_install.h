// The installation for deployment tools ("/S"): the installer window's
// installation without the window or any message box, into the folder "/D="
// names (else the folder the window would propose), after the same checks,
// with the same steps and usage reports; its outcome is the exit code.
#pragma once

#include "foundation/command_line.h"

// Runs it on an install thread and waits for the installation's steps; the
// end report then gets a few seconds. Returns the exit code (foundation/exit_codes.h).
int RunDeploymentInstall(const ProgramSwitches& switches);
