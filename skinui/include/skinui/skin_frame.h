// The base of the borderless skinned windows: the caption style taken off and
// the frame messages answered so that no frame is drawn, the caption band that
// drags the window, the skin zip loaded from the program's resources and the
// tree built from the skin file of the user's language, and a close that hides
// the window and ends the message loop (the window itself is never destroyed
// there, so a worker thread never meets a dead window).
#pragma once

#include <windows.h>

#include <string>

#include "skinui/dialog_builder.h"
#include "skinui/notify.h"
#include "skinui/paint_manager.h"
#include "skinui/window_wnd.h"

// Copies the zip resource (type, integer id) of the toolkit's resource module
// into a buffer kept for the life of the process and gives it to the toolkit;
// false when it is missing, empty or cannot be loaded.
bool LoadSkinZipResource(LPCWSTR type, UINT id);

class CSkinFrameWnd : public CWindowWnd, public INotifyUI, public IDialogBuilderCallback {
public:
    // zipType null: the skin zip the toolkit already has is used.
    CSkinFrameWnd(LPCWSTR zipType, UINT zipId);

    CPaintManagerUI& PaintManager() { return paintManager_; }
    // Whether the skin gave the window its control tree.
    bool SkinBuilt() const { return skinBuilt_; }

    // IDialogBuilderCallback: the skins use only the toolkit's controls.
    CControlUI* CreateControl(LPCWSTR className) override { return nullptr; }

protected:
    UINT GetClassStyle() const override { return CS_DBLCLKS; }
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

    // The skin file the tree is built from: "Skin.xml" for Chinese users,
    // "Skin-en.xml" for everyone else.
    virtual std::wstring SkinFile() const;
    // After the tree was built (or could not be), still inside WM_CREATE.
    virtual void OnSkinCreated() {}
    // The window's own messages, before the paint manager's; true when handled.
    virtual bool HandleFrameMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) { return false; }
    // Whether a close request (the system's close, Alt+F4) counts now.
    virtual bool CloseAllowed() const { return true; }
    // Hides the window and ends the message loop.
    void CloseAndQuit();

    CPaintManagerUI paintManager_;

private:
    LRESULT OnCreate();
    LRESULT CaptionHitTest(LPARAM lParam);

    LPCWSTR zipType_;
    UINT zipId_;
    bool skinBuilt_ = false;
};
