#include "install_report.h"

void ReportInstallEvent(int, bool) {}
