#include "mnemonic.h"

size_t MnemonicAt(const std::wstring& text) {
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != L'&') continue;
        if (text[i + 1] == L'&') {
            ++i;
            continue;
        }
        return i;
    }
    return std::wstring::npos;
}

std::wstring VisibleText(const std::wstring& text) {
    std::wstring visible;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'&' && i + 1 < text.size()) ++i;
        visible += text[i];
    }
    return visible;
}

std::wstring SpokenText(const std::wstring& text) {
    size_t at = MnemonicAt(text);
    // "(&R)" after the words: the letter is no word of the text.
    if (at != std::wstring::npos && at > 0 && text[at - 1] == L'(' && at + 2 < text.size() && text[at + 2] == L')') {
        return VisibleText(text.substr(0, at - 1) + text.substr(at + 3));
    }
    return VisibleText(text);
}
