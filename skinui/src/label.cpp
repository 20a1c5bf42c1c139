#include "skinui/label.h"

#include <oleacc.h>

DWORD CLabelUI::AccessibleRole() const { return AccessibleName().empty() ? 0 : ROLE_SYSTEM_STATICTEXT; }

CTextUI::CTextUI() {
    // A text control wraps its text over as many lines as its height allows.
    wordBreak_ = true;
    valign_ = TextVAlign::Top;
}
