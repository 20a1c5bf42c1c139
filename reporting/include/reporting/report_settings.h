// Build settings of usage reporting: the data server's host and port and the
// request-signing key (see reporting/CMakeLists.txt).
#pragma once
