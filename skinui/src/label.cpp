#include "skinui/label.h"

CTextUI::CTextUI() {
    // A text control wraps its text over as many lines as its height allows.
    wordBreak_ = true;
    valign_ = TextVAlign::Top;
}
