// The in-process toolkit tests' common ground: the test skins made at build
// time, the DPI the test prefix runs at, the message pump, and a fixture that
// opens the test window and reaches its controls.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "expected_dpi.h"
#include "test_frame.h"

// Hands the toolkit a test skin zip of the fixtures folder; every zip read
// stays alive, since the toolkit keeps reading it.
void UseSkinZip(const std::wstring& fileName);
void PumpMessages();

class SkinWindowTest : public ::testing::Test {
protected:
    void Open(const std::wstring& zip = L"test_skin.zip", const std::wstring& skin = L"Skin-en.xml");
    void TearDown() override;

    CControlUI* Find(const wchar_t* name) { return frame_->Manager().FindControl(std::wstring(name)); }
    POINT CentreOf(const wchar_t* name);
    void Click(POINT pt);

    std::unique_ptr<CTestFrame> frame_;
};
