// Buttons and options. A button shows its normal, hot (mouse over), pushed or
// disabled image and sends "click" when the mouse is pressed and released on
// it, or when Space or Enter is pressed while it has the focus. An option is a
// button with a selected state: a click (or Space) sends "click" first and
// then toggles the selection, which sends "selectchanged". A button the skin
// marks role="link" is read as a link by screen readers.
#pragma once

#include "skinui/label.h"

class CButtonUI : public CLabelUI {
public:
    CButtonUI();
    LPCWSTR GetClass() const override { return L"ButtonUI"; }

    void SetAttribute(const std::wstring& name, const std::wstring& value) override;
    bool WantsMouse() const override { return true; }
    void DoEvent(TEventUI& event) override;
    void SetEnabled(bool enabled = true) override;
    void SetVisible(bool visible = true) override;
    bool IsFocusable() const override { return enabled_; }
    bool OnKeyDown(UINT key) override;
    bool PressesOnEnter() const override { return true; }
    bool DoDefaultAction() override;
    // A button drawn as one picture: the whole button. A link, or an option's
    // check mark and text: what is drawn, so that the ring leaves the texts
    // beside it alone.
    RECT FocusRect() const override;
    DWORD AccessibleRole() const override;
    DWORD AccessibleState() const override;
    std::wstring DefaultActionName() const override;

    bool IsPushed() const { return pushed_; }
    bool IsHot() const { return hot_; }

    // What a completed click does: sends "click".
    virtual void Activate();

protected:
    void PaintBackground(RenderTarget& target) override;
    int HighContrastTextColor() const override;
    // The button in the system's colours instead of its pictures.
    virtual void PaintHighContrast(RenderTarget& target);
    // The image for the current state, or empty.
    virtual const std::wstring& StateImage() const;
    // Where state images are drawn: the whole control unless the skin gives a box.
    RECT ImageRect() const;

    std::wstring normalImage_, hotImage_, pushedImage_, disabledImage_;
    RECT imageBox_ = {};
    bool hasImageBox_ = false;
    bool pushed_ = false;
    bool link_ = false;
};

class COptionUI : public CButtonUI {
public:
    LPCWSTR GetClass() const override { return L"OptionUI"; }

    void SetAttribute(const std::wstring& name, const std::wstring& value) override;
    bool IsSelected() const { return selected_; }
    // Changes the selection; a change sends "selectchanged" when asked to.
    void Selected(bool selected, bool sendNotify = true);
    void Activate() override;
    // Enter is the default control's, not the option's.
    bool OnKeyDown(UINT key) override;
    bool PressesOnEnter() const override { return false; }
    DWORD AccessibleRole() const override;
    DWORD AccessibleState() const override;
    std::wstring DefaultActionName() const override;

protected:
    const std::wstring& StateImage() const override;
    int HighContrastTextColor() const override { return COLOR_WINDOWTEXT; }
    void PaintHighContrast(RenderTarget& target) override;

    std::wstring selectedImage_, selectedHotImage_;
    bool selected_ = false;
};
