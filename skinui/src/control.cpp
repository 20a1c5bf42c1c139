#include "skinui/control.h"

#include <oleacc.h>
#include <wctype.h>

#include "attributes.h"
#include "high_contrast.h"
#include "mnemonic.h"
#include "skin_images.h"
#include "skinui/container.h"
#include "skinui/paint_manager.h"
#include "skinui/render.h"

CControlUI::~CControlUI() {
    if (manager_) manager_->ReapControl(this);
}

void CControlUI::SetManager(CPaintManagerUI* manager, CContainerUI* parent) {
    manager_ = manager;
    parent_ = parent;
}

void CControlUI::SetText(const std::wstring& text) {
    if (text_ == text) return;
    text_ = text;
    Invalidate();
    if (accName_.empty()) NotifyAccessible(EVENT_OBJECT_NAMECHANGE);
}

void CControlUI::SetVisible(bool visible) {
    if (visible_ == visible) return;
    visible_ = visible;
    NeedUpdate();
    NotifyAccessible(visible ? EVENT_OBJECT_SHOW : EVENT_OBJECT_HIDE);
}

bool CControlUI::IsVisibleInTree() const {
    for (const CControlUI* c = this; c; c = c->parent_) {
        if (!c->visible_) return false;
    }
    return true;
}

void CControlUI::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    Invalidate();
    NotifyAccessible(EVENT_OBJECT_STATECHANGE);
}

void CControlUI::SetBkImage(const std::wstring& image) {
    if (bkImage_ == image) return;
    bkImage_ = image;
    Invalidate();
}

void CControlUI::SetBkColor(ARGB color) {
    bkColor_ = color;
    Invalidate();
}

void CControlUI::SetFloatPos(POINT pos) {
    float_ = true;
    floatPos_ = pos;
    NeedUpdate();
}

void CControlUI::SetPadding(RECT padding) {
    padding_ = padding;
    NeedUpdate();
}

void CControlUI::SetFixedWidth(int width) {
    width_ = width < 0 ? 0 : width;
    NeedUpdate();
}

void CControlUI::SetFixedHeight(int height) {
    height_ = height < 0 ? 0 : height;
    NeedUpdate();
}

void CControlUI::SetFont(int index) {
    font_ = index;
    Invalidate();
}

void CControlUI::SetTextColor(ARGB color) {
    textColor_ = color;
    Invalidate();
}

void CControlUI::SetPos(const RECT& rect) { rect_ = rect; }

void CControlUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
    if (name == L"name") {
        name_ = value;
    } else if (name == L"text") {
        text_ = value;
    } else if (name == L"float") {
        float_ = true;
        floatPos_ = ParsePoint(value);
    } else if (name == L"padding") {
        padding_ = ParseRect(value);
    } else if (name == L"width") {
        SetFixedWidth(ParseInt(value));
    } else if (name == L"height") {
        SetFixedHeight(ParseInt(value));
    } else if (name == L"size") {
        SIZE size = ParseSize(value);
        SetFixedWidth(size.cx);
        SetFixedHeight(size.cy);
    } else if (name == L"bkimage") {
        bkImage_ = value;
    } else if (name == L"bkcolor") {
        bkColor_ = ParseColor(value);
    } else if (name == L"font") {
        font_ = ParseInt(value);
    } else if (name == L"textcolor") {
        textColor_ = ParseColor(value);
    } else if (name == L"disabledtextcolor") {
        disabledTextColor_ = ParseColor(value);
    } else if (name == L"hottextcolor") {
        hotTextColor_ = ParseColor(value);
    } else if (name == L"align") {
        align_ = ParseAlign(value);
    } else if (name == L"valign") {
        valign_ = ParseVAlign(value);
    } else if (name == L"textpadding") {
        textPadding_ = ParseRect(value);
    } else if (name == L"wordbreak") {
        wordBreak_ = ParseBool(value);
    } else if (name == L"visible") {
        visible_ = ParseBool(value);
    } else if (name == L"enabled") {
        enabled_ = ParseBool(value);
    } else if (name == L"hcimage") {
        keepImageInHighContrast_ = ParseBool(value);
    } else if (name == L"accname") {
        accName_ = value;
    } else if (name == L"taborder") {
        tabOrder_ = ParseInt(value);
    } else if (name == L"default") {
        default_ = ParseBool(value);
    } else if (name == L"cancel") {
        cancel_ = ParseBool(value);
    } else if (name == L"pagetitle") {
        pageTitle_ = value;
    } else if (name == L"pagetext") {
        pageText_ = value;
    } else if (name == L"firstfocus") {
        firstFocus_ = value;
    } else if (name == L"alert") {
        alert_ = ParseBool(value);
    }
}

wchar_t CControlUI::Mnemonic() const {
    size_t at = MnemonicAt(text_);
    return at == std::wstring::npos ? 0 : static_cast<wchar_t>(towupper(text_[at + 1]));
}

std::wstring CControlUI::KeyboardShortcut() const {
    wchar_t letter = Mnemonic();
    return letter ? std::wstring(L"Alt+") + letter : std::wstring();
}

std::wstring CControlUI::AccessibleName() const {
    // Spaces a skin puts around a text to place it are not read out.
    std::wstring name = accName_.empty() ? SpokenText(GetText()) : accName_;
    size_t first = name.find_first_not_of(L" \t"), last = name.find_last_not_of(L" \t");
    return first == std::wstring::npos ? std::wstring() : name.substr(first, last - first + 1);
}

DWORD CControlUI::AccessibleState() const {
    DWORD state = enabled_ ? 0 : STATE_SYSTEM_UNAVAILABLE;
    if (IsFocusable()) state |= STATE_SYSTEM_FOCUSABLE;
    return state;
}

void CControlUI::NotifyAccessible(DWORD event) {
    if (manager_) manager_->NotifyAccessibleEvent(event, this);
}

CControlUI* CControlUI::FindControlAt(POINT pt) {
    return visible_ && PtInRect(&rect_, pt) ? this : nullptr;
}

CControlUI* CControlUI::FindControlByName(const std::wstring& name) {
    return name_ == name ? this : nullptr;
}

void CControlUI::DoPaint(RenderTarget& target) {
    PaintBackground(target);
    PaintText(target);
}

bool CControlUI::HighContrast() const { return manager_ && manager_->IsHighContrast(); }

void CControlUI::PaintBackground(RenderTarget& target) {
    const bool highContrast = HighContrast();
    // In high contrast the window's colour shows through; only pictures that carry meaning are drawn.
    if (!highContrast) FillArgb(target, rect_, bkColor_);
    if (!bkImage_.empty() && manager_ && (!highContrast || keepImageInHighContrast_)) {
        const ScaledImage* image =
            manager_->Images().Get(bkImage_, rect_.right - rect_.left, rect_.bottom - rect_.top);
        if (image) DrawScaledImage(target, rect_, *image);
    }
}

ARGB CControlUI::CurrentTextColor() const {
    if (HighContrast()) return SystemColor(enabled_ ? HighContrastTextColor() : COLOR_GRAYTEXT);
    if (!enabled_) return disabledTextColor_;
    if (hot_ && hotTextColor_) return hotTextColor_;
    return textColor_;
}

void CControlUI::PaintText(RenderTarget& target) {
    if (text_.empty() || !manager_) return;
    RECT area = TextRect();
    HFONT font = manager_->GetFont(font_);
    UINT format = DrawnTextFormat();
    // The mnemonic is underlined while keyboard cues are shown.
    if ((format & kTextWithMnemonic) && !manager_->FocusCuesShown()) format |= DT_HIDEPREFIX;
    if (wordBreak_ && valign_ != TextVAlign::Top) {
        // Wrapped text is centred (or bottom-aligned) by its measured height.
        int height = MeasureTextHeight(target.dc, text_, font, area.right - area.left, format);
        int room = area.bottom - area.top;
        if (height < room) area.top += valign_ == TextVAlign::Center ? (room - height) / 2 : room - height;
    }
    DrawTextArgb(target, area, text_, font, CurrentTextColor(), format);
}

RECT CControlUI::TextRect() const {
    RECT padding = manager_ ? manager_->Scale(textPadding_) : textPadding_;
    return RECT{rect_.left + padding.left, rect_.top + padding.top, rect_.right - padding.right,
                rect_.bottom - padding.bottom};
}

UINT CControlUI::TextFormat() const {
    UINT format = align_ == TextAlign::Center ? DT_CENTER : align_ == TextAlign::Right ? DT_RIGHT : DT_LEFT;
    if (wordBreak_) return format | DT_WORDBREAK | DT_EDITCONTROL;
    format |= DT_SINGLELINE;
    format |= valign_ == TextVAlign::Top ? DT_TOP : valign_ == TextVAlign::Bottom ? DT_BOTTOM : DT_VCENTER;
    return format;
}

UINT CControlUI::DrawnTextFormat() const {
    return text_.find(L'&') != std::wstring::npos ? TextFormat() | kTextWithMnemonic : TextFormat();
}

bool CControlUI::TextFits() const {
    if (text_.empty() || !manager_) return true;
    const RECT area = TextRect();
    const int width = area.right - area.left, height = area.bottom - area.top;
    MeasuringDc dc;
    if (!dc.Dc()) return false;  // text that could not be measured is not known to fit
    SIZE needed = MeasureDrawnText(dc.Dc(), text_, manager_->GetFont(font_), width, DrawnTextFormat());
    return needed.cx <= width && needed.cy <= height;
}

int CControlUI::Scale(int value) const { return manager_ ? manager_->Scale(value) : value; }

void CControlUI::Invalidate() {
    if (manager_) manager_->Invalidate(rect_);
}

void CControlUI::NeedUpdate() {
    if (manager_) manager_->NeedUpdate();
}
