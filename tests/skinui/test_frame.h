// A skinned test window built on the toolkit's frame, as the installer and the
// uninstaller are: borderless, caption band, skin from the zip the toolkit
// already has, every notification recorded as "type sender" ("click
// BtnPrimary", with " selected"/" unselected" after an option's name).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "skinui/skin_frame.h"
#include "skinui/skinui.h"

class CTestFrame : public CSkinFrameWnd {
public:
    explicit CTestFrame(std::wstring skinFile) : CSkinFrameWnd(nullptr, 0), skinFile_(std::move(skinFile)) {}

    CPaintManagerUI& Manager() { return paintManager_; }
    const std::vector<std::wstring>& Events() const { return events_; }
    void ClearEvents() { events_.clear(); }
    // Called with every recorded notification.
    std::function<void(const std::wstring&)> onEvent;
    // Called with every message before the window handles it; true stops it.
    std::function<bool(UINT, WPARAM, LPARAM, LRESULT&)> onMessage;

    void Notify(TNotifyUI& msg) override;

protected:
    LPCWSTR GetWindowClassName() const override { return L"KestranoSkinTestFrame"; }
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    std::wstring SkinFile() const override { return skinFile_; }

private:
    std::wstring skinFile_;
    std::vector<std::wstring> events_;
};

// The skin file for the user's language: "Skin.xml" (Chinese) or "Skin-en.xml".
std::wstring SkinFileForLanguage();
