#include "accessible_texts.h"

#include <oleauto.h>

#include "foundation/system_info.h"

std::wstring AccessibleActionName(AccessibleAction action) {
    const bool chinese = IsChineseUI();
    switch (action) {
        case AccessibleAction::Press:
            return chinese ? L"按下" : L"Press";
        case AccessibleAction::Jump:
            return chinese ? L"跳转" : L"Jump";
        case AccessibleAction::Check:
            return chinese ? L"选中" : L"Check";
        case AccessibleAction::Uncheck:
            return chinese ? L"取消选中" : L"Uncheck";
    }
    return std::wstring();
}

HRESULT AnswerText(const std::wstring& text, BSTR* out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (text.empty()) return S_FALSE;
    *out = SysAllocString(text.c_str());
    return *out ? S_OK : E_OUTOFMEMORY;
}
