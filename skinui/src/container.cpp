#include "skinui/container.h"

#include <algorithm>

#include "attributes.h"
#include "skinui/paint_manager.h"
#include "skinui/render.h"

void CContainerUI::Add(CControlUI* child) {
    if (!child) return;
    items_.emplace_back(child);
    child->SetManager(manager_, this);
    if (manager_) manager_->ControlAdded();
    NeedUpdate();
}

void CContainerUI::CollectControls(std::vector<CControlUI*>& controls) {
    controls.push_back(this);
    for (auto& item : items_) item->CollectControls(controls);
}

CControlUI* CContainerUI::GetItemAt(int index) const {
    if (index < 0 || index >= GetCount()) return nullptr;
    return items_[static_cast<size_t>(index)].get();
}

void CContainerUI::SetManager(CPaintManagerUI* manager, CContainerUI* parent) {
    CControlUI::SetManager(manager, parent);
    for (auto& item : items_) item->SetManager(manager, this);
}

void CContainerUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
    if (name == L"inset") {
        inset_ = ParseRect(value);
    } else {
        CControlUI::SetAttribute(name, value);
    }
}

RECT CContainerUI::ClientRect() const {
    RECT inset = {Scale(inset_.left), Scale(inset_.top), Scale(inset_.right), Scale(inset_.bottom)};
    return RECT{rect_.left + inset.left, rect_.top + inset.top, rect_.right - inset.right,
                rect_.bottom - inset.bottom};
}

void CContainerUI::SetPos(const RECT& rect) {
    CControlUI::SetPos(rect);
    LayoutChildren(ClientRect());
}

void CContainerUI::PlaceFloating(CControlUI& child, const RECT& room) {
    POINT at = child.GetFloatPos();
    int left = room.left + Scale(at.x);
    int top = room.top + Scale(at.y);
    int right = child.GetFixedWidth() > 0 ? left + Scale(child.GetFixedWidth()) : room.right;
    int bottom = child.GetFixedHeight() > 0 ? top + Scale(child.GetFixedHeight()) : room.bottom;
    child.SetPos(RECT{left, top, std::max(left, right), std::max(top, bottom)});
}

void CContainerUI::LayoutChildren(const RECT& room) {
    for (auto& item : items_) {
        CControlUI& child = *item;
        if (!child.IsVisible()) continue;
        if (child.IsFloat()) {
            PlaceFloating(child, room);
            continue;
        }
        RECT padding = child.GetPadding();
        RECT r = {room.left + Scale(padding.left), room.top + Scale(padding.top), room.right - Scale(padding.right),
                  room.bottom - Scale(padding.bottom)};
        if (child.GetFixedWidth() > 0) r.right = r.left + Scale(child.GetFixedWidth());
        if (child.GetFixedHeight() > 0) r.bottom = r.top + Scale(child.GetFixedHeight());
        r.right = std::max(r.left, r.right);
        r.bottom = std::max(r.top, r.bottom);
        child.SetPos(r);
    }
}

CControlUI* CContainerUI::FindControlAt(POINT pt) {
    if (!visible_ || !PtInRect(&rect_, pt)) return nullptr;
    // Later children lie on top of earlier ones.
    for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
        if (!(*it)->IsVisible()) continue;
        if (CControlUI* found = (*it)->FindControlAt(pt)) return found;
    }
    return this;
}

CControlUI* CContainerUI::FindControlByName(const std::wstring& name) {
    if (name_ == name) return this;
    for (auto& item : items_) {
        if (CControlUI* found = item->FindControlByName(name)) return found;
    }
    return nullptr;
}

void CContainerUI::DoPaint(RenderTarget& target) {
    CControlUI::DoPaint(target);
    ClipScope inside(target, rect_);
    if (inside.IsEmpty()) return;
    for (auto& item : items_) {
        if (!item->IsVisible()) continue;
        ClipScope childClip(target, item->GetPos());
        if (!childClip.IsEmpty()) item->DoPaint(target);
    }
}

namespace {

// Stacks the children along one axis: fixed sizes first, the rest of the room
// shared by the children without a size (the last one takes the remainder).
template <bool Vertical>
void Stack(std::vector<std::unique_ptr<CControlUI>>& items, const RECT& room, CPaintManagerUI* manager) {
    auto scale = [manager](int v) { return manager ? manager->Scale(v) : v; };
    int length = Vertical ? room.bottom - room.top : room.right - room.left;
    int fixed = 0, stretching = 0;
    for (auto& item : items) {
        if (!item->IsVisible() || item->IsFloat()) continue;
        RECT p = item->GetPadding();
        fixed += Vertical ? scale(p.top) + scale(p.bottom) : scale(p.left) + scale(p.right);
        int size = Vertical ? item->GetFixedHeight() : item->GetFixedWidth();
        if (size > 0) {
            fixed += scale(size);
        } else {
            ++stretching;
        }
    }
    int remaining = std::max(0, length - fixed);
    int cursor = Vertical ? room.top : room.left;
    int stretchIndex = 0;
    for (auto& item : items) {
        CControlUI& child = *item;
        if (!child.IsVisible()) continue;
        if (child.IsFloat()) continue;
        RECT p = child.GetPadding();
        int size = Vertical ? child.GetFixedHeight() : child.GetFixedWidth();
        int extent;
        if (size > 0) {
            extent = scale(size);
        } else {
            ++stretchIndex;
            extent = remaining / stretching + (stretchIndex == stretching ? remaining % stretching : 0);
        }
        RECT r;
        if (Vertical) {
            cursor += scale(p.top);
            r.left = room.left + scale(p.left);
            r.right = child.GetFixedWidth() > 0 ? r.left + scale(child.GetFixedWidth()) : room.right - scale(p.right);
            r.top = cursor;
            r.bottom = cursor + extent;
            cursor = r.bottom + scale(p.bottom);
        } else {
            cursor += scale(p.left);
            r.top = room.top + scale(p.top);
            r.bottom =
                child.GetFixedHeight() > 0 ? r.top + scale(child.GetFixedHeight()) : room.bottom - scale(p.bottom);
            r.left = cursor;
            r.right = cursor + extent;
            cursor = r.right + scale(p.right);
        }
        r.right = std::max(r.left, r.right);
        r.bottom = std::max(r.top, r.bottom);
        child.SetPos(r);
    }
}

}  // namespace

void CVerticalLayoutUI::LayoutChildren(const RECT& room) {
    for (auto& item : items_) {
        if (item->IsVisible() && item->IsFloat()) PlaceFloating(*item, room);
    }
    Stack<true>(items_, room, manager_);
}

void CHorizontalLayoutUI::LayoutChildren(const RECT& room) {
    for (auto& item : items_) {
        if (item->IsVisible() && item->IsFloat()) PlaceFloating(*item, room);
    }
    Stack<false>(items_, room, manager_);
}
