// A skinned test window built the way the installer and the uninstaller build
// theirs: borderless, caption band, skin from the toolkit's zip, every
// notification recorded as "type sender" ("click BtnPrimary", with
// " selected"/" unselected" after an option's name).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "skinui/skinui.h"

class CTestFrame : public CWindowWnd, public INotifyUI, public IDialogBuilderCallback {
public:
    explicit CTestFrame(std::wstring skinFile) : skinFile_(std::move(skinFile)) {}

    CPaintManagerUI& Manager() { return manager_; }
    bool SkinBuilt() const { return built_; }
    const std::vector<std::wstring>& Events() const { return events_; }
    void ClearEvents() { events_.clear(); }
    // Called with every recorded notification.
    std::function<void(const std::wstring&)> onEvent;
    // Called with every message before the window handles it; true stops it.
    std::function<bool(UINT, WPARAM, LPARAM, LRESULT&)> onMessage;

    void Notify(TNotifyUI& msg) override;
    CControlUI* CreateControl(LPCWSTR) override { return nullptr; }

protected:
    LPCWSTR GetWindowClassName() const override { return L"KestranoSkinTestFrame"; }
    UINT GetClassStyle() const override { return CS_DBLCLKS; }
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    std::wstring skinFile_;
    CPaintManagerUI manager_;
    bool built_ = false;
    std::vector<std::wstring> events_;
};

// The skin file for the user's language: "Skin.xml" (Chinese) or "Skin-en.xml".
std::wstring SkinFileForLanguage();
