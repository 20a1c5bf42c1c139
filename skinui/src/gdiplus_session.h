// GDI+ started while anything of the toolkit holds a session, and shut down
// when the last holder lets it go (after its GDI+ objects are gone).
#pragma once

class GdiplusSession {
public:
    GdiplusSession();
    ~GdiplusSession();
    GdiplusSession(const GdiplusSession&) = delete;
    GdiplusSession& operator=(const GdiplusSession&) = delete;
    bool Started() const;
};
