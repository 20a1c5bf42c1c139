// What the toolkit hands screen readers as text: the names of the controls'
// default actions, in the user's language, and texts given back as BSTRs.
#pragma once

#include <windows.h>

#include <string>

enum class AccessibleAction { Press, Jump, Check, Uncheck };

std::wstring AccessibleActionName(AccessibleAction action);

// Gives a text back to a screen reader: S_OK with a new BSTR, or S_FALSE and
// null for an empty text.
HRESULT AnswerText(const std::wstring& text, BSTR* out);
