// The usage reports of a windowed installation: its start (stage 0) and its
// end (stage 8, with the outcome).
#pragma once

void ReportInstallEvent(int stage, bool success);
