// Text controls: a label shows one line of text in its font, colour and
// alignment; a text control ("TextUI") wraps its text over several lines.
// Screen readers read both as static text while they have something to say.
#pragma once

#include "skinui/control.h"

class CLabelUI : public CControlUI {
public:
    LPCWSTR GetClass() const override { return L"LabelUI"; }
    DWORD AccessibleRole() const override;
};

class CTextUI : public CLabelUI {
public:
    CTextUI();
    LPCWSTR GetClass() const override { return L"TextUI"; }
};
