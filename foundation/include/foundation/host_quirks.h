// What the programs need to know about the system that runs them beyond its
// version: whether it is Wine, which opens what a link leads to even when the
// link itself is asked for. The few steps that work around that are taken
// only under Wine, never on Windows.
#pragma once

// True when the process runs under Wine (ntdll exports "wine_get_version");
// looked up once, on the first call.
bool RunningUnderWine();
