// Text controls: a label shows one line of text in its font, colour and
// alignment; a text control ("TextUI") wraps its text over several lines.
#pragma once

#include "skinui/control.h"

class CLabelUI : public CControlUI {
public:
    LPCWSTR GetClass() const override { return L"LabelUI"; }
};

class CTextUI : public CLabelUI {
public:
    CTextUI();
    LPCWSTR GetClass() const override { return L"TextUI"; }
};
