// The installation for deployment tools ("/S"): the installer window's
// installation without the window or any message box, into the folder "/D="
// names itself (else the folder the window would propose), after the same
// checks, with the same steps and usage reports; its outcome is the exit code.
// An installation on record in another folder than "/D=" is refused (with
// "/force" the recorded folder is used: never a second copy); with "/nokill"
// a running client (a program the installation would end) ends the run
// instead of being ended. A successful run records its choices for the runs
// after it (deployment_choices.h).
#pragma once

#include "foundation/command_line.h"

// Runs it on an install thread and waits for the installation's steps; the
// end report then gets a few seconds. Returns the exit code (foundation/exit_codes.h).
int RunDeploymentInstall(const ProgramSwitches& switches);
