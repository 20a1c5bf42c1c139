// Mnemonics in skin texts: "&" marks the letter that Alt presses with ("&Retry",
// "重新安装(&R)"), "&&" stands for one "&".
#pragma once

#include <string>

// Where the mark of the text's mnemonic is, or npos when it has none.
size_t MnemonicAt(const std::wstring& text);
// The text as it is drawn: the marks taken out ("重新安装(R)").
std::wstring VisibleText(const std::wstring& text);
// The text as a screen reader says it: without the marks, and without a
// mnemonic in brackets after the words ("重新安装"), which the reader reports
// as the control's shortcut.
std::wstring SpokenText(const std::wstring& text);
