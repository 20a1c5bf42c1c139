// The paint manager of one skinned window: owns the control tree built from
// the skin, lays it out at the window's DPI, paints it double-buffered, turns
// mouse messages into control events and sends the controls' notifications to
// the registered receivers. It keeps the keyboard focus among the controls
// (tab order, focus ring, Enter and Esc) and shows the controls to screen
// readers (an IAccessible for the window's client area, WinEvents). It also
// holds the process-wide instance handle and the skin zip that skins and
// their images are read from.
#pragma once

#include <windows.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "skinui/notify.h"
#include "skinui/types.h"

class CControlUI;
class DibSection;
class SkinImages;
struct FontInfo;
struct AccessibleLink;

class CPaintManagerUI {
public:
    CPaintManagerUI();
    ~CPaintManagerUI();
    CPaintManagerUI(const CPaintManagerUI&) = delete;
    CPaintManagerUI& operator=(const CPaintManagerUI&) = delete;

    // The module of the program (and of its resources).
    static void SetInstance(HINSTANCE instance);
    static HINSTANCE GetInstance();
    static void SetResourceInstance(HINSTANCE instance);
    static HINSTANCE GetResourceInstance();
    // The skin zip, read from memory the caller keeps alive for as long as windows use it.
    static void SetResourceZip(const void* data, unsigned int size);
    // A file of the skin zip; false (and logged) when the zip or the file cannot be read.
    static bool LoadZipFile(const std::wstring& name, std::string& bytes);
    // The message loop of the program: runs until WM_QUIT.
    static void MessageLoop();

    // Attaches the manager to its window and reads the window's DPI.
    void Init(HWND hwnd);
    HWND GetPaintWindow() const { return hwnd_; }

    // Makes the tree the window's content (the manager owns it); false for null.
    bool AttachDialog(CControlUI* root);
    CControlUI* GetRoot() const { return root_.get(); }
    bool AddNotifier(INotifyUI* notifier);
    bool RemoveNotifier(INotifyUI* notifier);
    void SendNotify(CControlUI* sender, LPCWSTR type, WPARAM wParam = 0, LPARAM lParam = 0);

    CControlUI* FindControl(const std::wstring& name) const;
    // The deepest visible control under a point in client pixels, or null.
    CControlUI* FindControl(POINT pt);

    // Window settings from the skin, in 96-DPI units.
    void SetInitSize(int cx, int cy);
    SIZE GetInitSize() const { return initSize_; }
    void SetMinInfo(int cx, int cy);
    SIZE GetMinInfo() const { return minInfo_; }
    // The caption band: left inset, top, right inset, bottom (its height).
    void SetCaptionRect(const RECT& rect);
    // The caption band scaled to the window's DPI.
    RECT GetCaptionRect() const;

    // Fonts by index, in 96-DPI pixel sizes.
    void AddFont(int index, const std::wstring& face, int size, bool bold, bool underline);
    HFONT GetFont(int index);
    // Attributes every control of a kind starts with ("VScrollBar", ...).
    void AddDefaultAttributes(const std::wstring& kind, const std::vector<std::pair<std::wstring, std::wstring>>& attributes);
    const std::vector<std::pair<std::wstring, std::wstring>>* GetDefaultAttributes(const std::wstring& kind) const;

    // DPI of the window and scaling of skin units to pixels.
    UINT GetDpi() const { return dpi_; }
    int Scale(int value) const;
    RECT Scale(const RECT& rect) const;

    // Lays the tree out again before the next paint (and repaints).
    void NeedUpdate();
    // Lays the tree out now when something asked for it.
    void EnsureLayout();
    void Invalidate(const RECT& rect);

    // Timers that belong to a control; its DoEvent gets them.
    bool SetTimer(CControlUI* control, UINT id, UINT elapseMs);
    void KillTimer(CControlUI* control, UINT id);
    void KillTimers(CControlUI* control);

    // A control that places a child window over itself (see
    // CControlUI::GetChildWindow); the manager shows, colours and re-fonts it.
    void AddWindowedControl(CControlUI* control);
    // A control joined a container: the list screen readers see is made anew.
    void ControlAdded();
    // A control is being destroyed: the manager forgets it.
    void ReapControl(CControlUI* control);
    SkinImages& Images();

    // Keyboard focus. The control that gets the keys, or null.
    CControlUI* GetFocus() const { return focus_; }
    // Gives the control the focus as the user chose it (a click, Tab, a
    // screen reader's request; null: no control has it, the window itself
    // has). A control with a child window hands the keyboard focus on to
    // that window. The window's keyboard focus is moved only while the
    // window (or a child) has it.
    void SetFocus(CControlUI* control);
    // The controls that take the focus now (focusable, shown in the tree), in
    // tab order: the skin's "taborder", then the skin's order.
    std::vector<CControlUI*> GetTabOrder();
    // The first shown and enabled control in tab order that the skin marks
    // "default" (Enter) or "cancel" (Esc), or null.
    CControlUI* GetDefaultControl();
    CControlUI* GetCancelControl();
    // The control Enter presses now: the focused push button or link, else
    // the default control; null when Enter presses nothing.
    CControlUI* GetEnterControl();
    // A key for the window as a dialog: Tab and Shift+Tab move the focus
    // through the tab order and wrap; Enter presses the focused button or
    // else the default control; Esc presses the cancel control; other keys go
    // to the focused control. True when the key was used. Child windows hand
    // their Tab, Enter and Esc here.
    bool HandleDialogKey(UINT key, bool repeated);
    // Alt and a letter: focuses and presses the shown, enabled control whose
    // mnemonic it is; false when no control has it.
    bool HandleMnemonic(wchar_t letter);
    // Whether the focus ring is drawn: once the keyboard has been used in the
    // window, or from the start when Windows is set to show keyboard cues.
    bool FocusCuesShown() const { return focusCues_; }
    // The rectangle the focus ring of a control takes, in client pixels.
    RECT FocusRingRect(const CControlUI& control) const;
    // Paints the focused control's ring again (a child window got or lost
    // the keyboard focus).
    void InvalidateFocusRing();

    // Screen readers. Every control of the tree has a child id of its own,
    // its place in the skin's order plus one, which stays while the window
    // lives; 0 for none.
    LONG AccessibleId(CControlUI* control);
    CControlUI* AccessibleControl(LONG id);
    // The controls screen readers see now: shown in the tree, with a role.
    std::vector<CControlUI*> AccessibleChildren();
    // Raises the WinEvent for a control (EVENT_OBJECT_...); a control shown or
    // hidden also marks a change of page, told once the tree is laid out.
    void NotifyAccessibleEvent(DWORD event, CControlUI* control);
    // Carries out the control's default action from the message loop, so
    // that the screen reader that asked for it does not wait for it.
    void PostDefaultAction(CControlUI* control);

    // Pages (see CControlUI::IsPage). The page shown now, or null.
    CControlUI* GetCurrentPage();
    // The page's title (its "pagetitle" control's text), else the window's text.
    std::wstring PageTitle();
    // The page's message (its "pagetext" control's text), or empty.
    std::wstring PageMessage();
    // Whether the control is the message of an alert page (read as an alert).
    bool IsPageAlert(CControlUI* control);

    // Windows' high-contrast mode: while it is on, the controls draw with the
    // system colours (see high_contrast.h). Read when the window is attached
    // and again when Windows says its settings or colours changed.
    bool IsHighContrast() const { return highContrast_; }

    // Handles painting, mouse, keys, focus, size, DPI, timers it owns, edit
    // colours and screen readers' requests; true when the message was
    // handled (with its result).
    bool MessageHandler(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);

private:
    void Paint();
    void SetDpi(UINT dpi);
    void RefreshHighContrast();
    void SyncChildWindows();
    CControlUI* MouseTargetAt(POINT pt);
    void SetHot(CControlUI* control, POINT pt);
    void SendEvent(CControlUI* control, EventType type, POINT pt, WPARAM wParam = 0);
    // Focus (paint_manager_focus.cpp).
    bool TakesFocusNow(CControlUI* control);
    // Moves the focus; chosen tells whether the user chose the control.
    void MoveFocusTo(CControlUI* control, bool chosen);
    void TellFocus();
    bool OnSpaceUp();
    // A focused control that no longer takes the focus (hidden with its page,
    // disabled) passes it to the first control of the tab order.
    void ValidateFocus();
    void MoveFocus(int step);
    void ShowFocusCues();
    bool HasKeyboardFocus() const;
    void PaintFocusRing(struct RenderTarget& target);
    bool OnFocusMessage(UINT msg);
    // Screen readers (paint_manager_accessible.cpp).
    const std::vector<CControlUI*>& AllControls();
    bool AnswerGetObject(WPARAM wParam, LPARAM lParam, LRESULT& result);
    void RunDefaultAction(LONG id);
    void TellPageChange();
    // Pages (paint_manager_pages.cpp): a new page takes its first focus and
    // is announced; a page's first control that becomes usable takes the
    // focus unless the user put it elsewhere.
    void SettlePage();
    CControlUI* PageControl(const std::wstring& name);
    void AnnouncePage(bool focusMoved);
    void DisconnectAccessible();

    HWND hwnd_ = nullptr;
    std::unique_ptr<CControlUI> root_;
    std::vector<INotifyUI*> notifiers_;
    std::vector<CControlUI*> windowedControls_;
    std::map<int, std::unique_ptr<FontInfo>> fonts_;
    std::map<std::wstring, std::vector<std::pair<std::wstring, std::wstring>>> defaults_;
    std::unique_ptr<SkinImages> images_;
    SIZE initSize_ = {};
    SIZE minInfo_ = {};
    RECT caption_ = {};
    UINT dpi_ = 96;
    bool layoutDirty_ = true;
    bool trackingMouse_ = false;
    CControlUI* hot_ = nullptr;
    CControlUI* captured_ = nullptr;
    struct ControlTimer {
        CControlUI* control;
        UINT id;
        UINT_PTR windowTimer;
    };
    std::vector<ControlTimer> timers_;
    UINT_PTR nextTimer_ = 0xF000;
    // The back buffer the tree is painted into, then copied to the window.
    std::unique_ptr<DibSection> buffer_;
    CControlUI* focus_ = nullptr;
    // Whether the user put the focus where it is (else the window did).
    bool focusChosen_ = false;
    // The page last settled, and the control Space went down on.
    CControlUI* shownPage_ = nullptr;
    std::wstring shownPageTitle_;
    CControlUI* spaceTarget_ = nullptr;
    bool focusCues_ = false;
    bool highContrast_ = false;
    // Every control in the skin's order (the screen readers' child ids).
    std::vector<CControlUI*> allControls_;
    bool allControlsStale_ = true;
    bool pageChanged_ = false;
    // Shared with the accessible objects handed out; cleared when the window goes.
    std::shared_ptr<AccessibleLink> accessibleLink_;
};
