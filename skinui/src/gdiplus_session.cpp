#include "gdiplus_session.h"

#include <windows.h>
#include <gdiplus.h>

namespace {
// Windows are created and destroyed on one thread; the count needs no lock.
int g_holders = 0;
ULONG_PTR g_token = 0;
bool g_started = false;
}  // namespace

GdiplusSession::GdiplusSession() {
    if (g_holders++ == 0) {
        Gdiplus::GdiplusStartupInput input;
        g_started = Gdiplus::GdiplusStartup(&g_token, &input, nullptr) == Gdiplus::Ok;
    }
}

GdiplusSession::~GdiplusSession() {
    if (--g_holders == 0 && g_started) {
        Gdiplus::GdiplusShutdown(g_token);
        g_started = false;
    }
}

bool GdiplusSession::Started() const { return g_started; }
