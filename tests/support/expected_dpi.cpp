#include "expected_dpi.h"

#include <windows.h>

#include <cstdlib>

int ExpectedDpi() {
    const char* dpi = std::getenv("KESTRANO_EXPECT_DPI");
    return dpi ? std::atoi(dpi) : 96;
}

int Scaled(int value) { return MulDiv(value, ExpectedDpi(), 96); }
