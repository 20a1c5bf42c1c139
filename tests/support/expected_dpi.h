// The display DPI a test prefix runs at, as the test runner set it
// (KESTRANO_EXPECT_DPI; 96 when unset), and skin units scaled to it.
#pragma once

int ExpectedDpi();
// A length in the skin's 96-DPI units at the expected DPI.
int Scaled(int value);
