#include "removal_end_message.h"

#include <windows.h>

#include "foundation/product.h"

namespace {

constexpr size_t kShownNameEnd = 11;  // characters kept at the end of a shortened name
constexpr wchar_t kEllipsis[] = L"\u2026";

constexpr wchar_t kFinishEnglish[] = L"Close that program and run the uninstallation again to finish.";
constexpr wchar_t kFinishChinese[] = L"请关闭该程序后再次运行卸载，即可完成卸载。";

}  // namespace

std::wstring ShownKeptName(const std::wstring& relativePath) {
    const size_t slash = relativePath.find_last_of(L'\\');
    std::wstring name = slash == std::wstring::npos ? relativePath : relativePath.substr(slash + 1);
    if (name.size() <= kShownKeptNameLength) return name;
    // Never between the two halves of a character outside the basic plane.
    size_t start = kShownKeptNameLength - kShownNameEnd - 1;
    if (IS_HIGH_SURROGATE(name[start - 1])) --start;
    size_t end = name.size() - kShownNameEnd;
    if (IS_LOW_SURROGATE(name[end])) ++end;
    return name.substr(0, start) + kEllipsis + name.substr(end);
}

std::wstring IncompleteRemovalMessage(const std::vector<std::wstring>& kept, bool chinese) {
    if (kept.empty()) {
        if (chinese)
            return std::wstring(kChineseProductName) + L"的部分文件未能删除，可能正被其他程序使用。" + kFinishChinese;
        return std::wstring(L"Some of ") + kProductName + L"'s files could not be removed; a program may still be "
               L"using them. " + kFinishEnglish;
    }
    const std::wstring name = ShownKeptName(kept.front());
    const std::wstring more = std::to_wstring(kept.size() - 1);
    if (chinese) {
        std::wstring what = L"\u201C" + name + L"\u201D";
        if (kept.size() > 1) what += L"及另外" + more + L"项";
        return what + L"未能删除，可能正被其他程序使用。" + kFinishChinese;
    }
    std::wstring what = L"\"" + name + L"\"";
    if (kept.size() > 1) what += L" and " + more + L" more";
    return what + L" could not be removed; a program may still be using " + (kept.size() > 1 ? L"them" : L"it") +
           L". " + kFinishEnglish;
}

std::wstring RemovalNotStartedMessage(bool chinese) {
    if (chinese) return L"卸载未能开始，没有删除任何内容。请再次运行卸载。";
    return L"The uninstallation could not start; nothing was removed. Run the uninstallation again.";
}
