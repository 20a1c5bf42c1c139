// A companion program of the sample client (Report.exe, HallkitMedia.exe, ...):
// it does nothing but run until it is ended.
#include "sample_window.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    return RunMessageLoop();
}
