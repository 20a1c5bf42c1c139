// Builds a control tree from a skin XML file of the skin zip: the window
// element (size, caption band, minimum size), the
// font list, default attributes for kinds of controls, and the controls with
// their attributes. Element names the toolkit does not know go to the
// callback, which may create a control of its own.
#pragma once

#include <windows.h>
#include <string>

class CControlUI;
class CPaintManagerUI;

class IDialogBuilderCallback {
public:
    virtual ~IDialogBuilderCallback() = default;
    virtual CControlUI* CreateControl(LPCWSTR className) = 0;
};

class CDialogBuilder {
public:
    // The root control of the skin file, or null (logged) when the file is
    // missing or not a well-formed skin. Window settings and fonts go to the manager.
    CControlUI* Create(const std::wstring& skinFile, IDialogBuilderCallback* callback, CPaintManagerUI* manager);
    // The same from XML text in memory (UTF-8).
    CControlUI* CreateFromText(const std::string& xml, IDialogBuilderCallback* callback,
                               CPaintManagerUI* manager);
};
