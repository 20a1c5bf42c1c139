// Controls that hold other controls. A plain container lays its children on
// top of each other, each inside the container minus its padding (and at its
// fixed size, when it has one); the vertical and horizontal layouts stack them
// top to bottom or left to right, fixed sizes first and the rest of the room
// shared by the children without a size. Floating children are placed at their
// x,y inside the container and take no room in the stack.
#pragma once

#include <memory>
#include <vector>

#include "skinui/control.h"

class CContainerUI : public CControlUI {
public:
    LPCWSTR GetClass() const override { return L"ContainerUI"; }

    // Takes ownership of the child.
    void Add(CControlUI* child);
    int GetCount() const { return static_cast<int>(items_.size()); }
    CControlUI* GetItemAt(int index) const;

    void SetManager(CPaintManagerUI* manager, CContainerUI* parent) override;
    void SetPos(const RECT& rect) override;
    void SetAttribute(const std::wstring& name, const std::wstring& value) override;
    CControlUI* FindControlAt(POINT pt) override;
    CControlUI* FindControlByName(const std::wstring& name) override;
    void CollectControls(std::vector<CControlUI*>& controls) override;
    void DoPaint(RenderTarget& target) override;

protected:
    // The room for the children: the rectangle inside the inset.
    RECT ClientRect() const;
    void PlaceFloating(CControlUI& child, const RECT& room);
    virtual void LayoutChildren(const RECT& room);

    std::vector<std::unique_ptr<CControlUI>> items_;
    RECT inset_ = {};
};

class CVerticalLayoutUI : public CContainerUI {
public:
    LPCWSTR GetClass() const override { return L"VerticalLayoutUI"; }

protected:
    void LayoutChildren(const RECT& room) override;
};

class CHorizontalLayoutUI : public CContainerUI {
public:
    LPCWSTR GetClass() const override { return L"HorizontalLayoutUI"; }

protected:
    void LayoutChildren(const RECT& room) override;
};
