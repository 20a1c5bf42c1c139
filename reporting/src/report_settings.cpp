#include "reporting/report_settings.h"
