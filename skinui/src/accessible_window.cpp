#include "accessible_window.h"

#include <ole2.h>

#include <algorithm>
#include <string>
#include <vector>

#include "accessible_object.h"
#include "accessible_texts.h"
#include "skinui/container.h"
#include "skinui/control.h"
#include "skinui/paint_manager.h"

UINT DefaultActionMessage() {
    static const UINT message = RegisterWindowMessageW(L"KestranoSkinDefaultAction");
    return message;
}

namespace {

// A child window as the system lists it: its window object (whose child is
// the client object the control's annotation names), where the system
// answers for window objects; the client object itself where it does not
// (Wine's window objects answer nothing, which would hide the control).
HRESULT ChildWindowObject(HWND window, IDispatch** object) {
    *object = nullptr;
    IAccessible* frame = nullptr;
    if (SUCCEEDED(AccessibleObjectFromWindow(window, OBJID_WINDOW, __uuidof(IAccessible),
                                             reinterpret_cast<void**>(&frame))) &&
        frame) {
        VARIANT self{};
        self.vt = VT_I4;
        self.lVal = CHILDID_SELF;
        VARIANT role{};
        VariantInit(&role);
        const bool answers = frame->get_accRole(self, &role) == S_OK && role.vt == VT_I4;
        VariantClear(&role);
        HRESULT result = answers ? frame->QueryInterface(__uuidof(IDispatch), reinterpret_cast<void**>(object))
                                 : E_NOTIMPL;
        frame->Release();
        if (SUCCEEDED(result)) return result;
    }
    return AccessibleObjectFromWindow(window, OBJID_CLIENT, __uuidof(IDispatch), reinterpret_cast<void**>(object));
}

class AccessibleWindow : public AccessibleObject, public IEnumVARIANT {
public:
    explicit AccessibleWindow(std::shared_ptr<AccessibleLink> link, ULONG cursor = 0)
        : link_(std::move(link)), cursor_(cursor) {}

    // IUnknown, for both of its faces.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        return AccessibleObject::QueryInterface(riid, object);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return AccessibleObject::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return AccessibleObject::Release(); }

    // IAccessible
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
        if (!parent) return E_POINTER;
        *parent = nullptr;
        CPaintManagerUI* manager = Manager();
        if (!manager) return RPC_E_DISCONNECTED;
        return CreateStdAccessibleObject(manager->GetPaintWindow(), OBJID_WINDOW, __uuidof(IDispatch),
                                         reinterpret_cast<void**>(parent));
    }

    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override {
        if (!count) return E_POINTER;
        CPaintManagerUI* manager = Manager();
        if (!manager) return RPC_E_DISCONNECTED;
        *count = static_cast<LONG>(manager->AccessibleChildren().size());
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        CControlUI* control = nullptr;
        HRESULT resolved = Resolve(child, control);
        if (resolved != S_OK) return resolved;
        if (!control) return E_INVALIDARG;
        HWND window = control->GetChildWindow();
        if (!window) return S_FALSE;  // a simple element, answered by this object
        return ChildWindowObject(window, object);
    }

    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
        CControlUI* control = nullptr;
        HRESULT resolved = Resolve(child, control);
        if (resolved != S_OK) return resolved;
        // The window itself is named by the page it shows.
        return AnswerText(control ? control->AccessibleName() : Manager()->PageTitle(), name);
    }

    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
        CControlUI* control = nullptr;
        HRESULT resolved = Resolve(child, control);
        if (resolved != S_OK) return resolved;
        return AnswerText(control ? control->AccessibleValue() : std::wstring(), value);
    }

    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
        CControlUI* control = nullptr;
        HRESULT resolved = Resolve(child, control);
        if (resolved != S_OK) return resolved;
        // The page's message describes the control that has the focus (or
        // the window, when the focus is on it): it is what a screen reader
        // reads after the control's name when the page appears.
        CPaintManagerUI* manager = Manager();
        if (control && control != manager->GetFocus()) return AnswerText(std::wstring(), description);
        return AnswerText(manager->PageMessage(), description);
    }

    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        if (!role) return E_POINTER;
        VariantInit(role);
        CControlUI* control = nullptr;
        HRESULT resolved = Resolve(child, control);
        if (resolved != S_OK) return resolved;
        role->vt = VT_I4;
        if (!control) {
            role->lVal = ROLE_SYSTEM_DIALOG;
        } else {
            role->lVal = Manager()->IsPageAlert(control) ? ROLE_SYSTEM_ALERT : static_cast<LONG>(control->AccessibleRole());
        }
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        if (!state) return E_POINTER;
        VariantInit(state);
        CControlUI* control = nullptr;
        HRESULT resolved = Resolve(child, control);
        if (resolved != S_OK) return resolved;
        CPaintManagerUI* manager = Manager();
        HWND window = manager->GetPaintWindow();
        DWORD flags = 0;
        if (!control) {
            flags = STATE_SYSTEM_FOCUSABLE;
            if (!IsWindowVisible(window)) flags |= STATE_SYSTEM_INVISIBLE;
            if (GetFocus() == window && !manager->GetFocus()) flags |= STATE_SYSTEM_FOCUSED;
        } else {
            flags = control->AccessibleState();
            if (!control->IsVisibleInTree() || !IsWindowVisible(window)) flags |= STATE_SYSTEM_INVISIBLE;
            if (control == manager->GetFocus() && GetFocus() == window) flags |= STATE_SYSTEM_FOCUSED;
            // Marked default only while Enter would press it.
            if (control == manager->GetEnterControl()) flags |= STATE_SYSTEM_DEFAULT;
        }
        state->vt = VT_I4;
        state->lVal = static_cast<LONG>(flags);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
        CControlUI* control = nullptr;
        HRESULT resolved = Resolve(child, control);
        return resolved != S_OK ? resolved : AnswerText(std::wstring(), help);
    }

    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT, LONG* topic) override {
        if (file) *file = nullptr;
        if (topic) *topic = 0;
        return DISP_E_MEMBERNOTFOUND;
    }

    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
        CControlUI* control = nullptr;
        HRESULT resolved = Resolve(child, control);
        if (resolved != S_OK) return resolved;
        // The key that presses the control from anywhere in the window: its mnemonic.
        return AnswerText(control ? control->KeyboardShortcut() : std::wstring(), shortcut);
    }

    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override {
        if (!child) return E_POINTER;
        VariantInit(child);
        CPaintManagerUI* manager = Manager();
        if (!manager) return RPC_E_DISCONNECTED;
        HWND window = manager->GetPaintWindow();
        HWND focus = GetFocus();
        CControlUI* control = manager->GetFocus();
        if (control && control->GetChildWindow() && focus == control->GetChildWindow()) return ChildVariant(control, child);
        if (focus != window) return S_FALSE;  // the focus is elsewhere
        if (!control) {
            child->vt = VT_I4;
            child->lVal = CHILDID_SELF;
            return S_OK;
        }
        return ChildVariant(control, child);
    }

    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override {
        if (!children) return E_POINTER;
        VariantInit(children);
        return Manager() ? S_FALSE : RPC_E_DISCONNECTED;
    }

    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
        CControlUI* control = nullptr;
        HRESULT resolved = Resolve(child, control);
        if (resolved != S_OK) return resolved;
        return AnswerText(control ? control->DefaultActionName() : std::wstring(), action);
    }

    HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override {
        CControlUI* control = nullptr;
        HRESULT resolved = Resolve(child, control);
        if (resolved != S_OK) return resolved;
        if (flags != SELFLAG_TAKEFOCUS || !control) return E_INVALIDARG;
        std::vector<CControlUI*> order = Manager()->GetTabOrder();
        if (std::find(order.begin(), order.end(), control) == order.end()) return S_FALSE;
        Manager()->SetFocus(control);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height, VARIANT child) override {
        if (!left || !top || !width || !height) return E_POINTER;
        *left = *top = *width = *height = 0;
        CControlUI* control = nullptr;
        HRESULT resolved = Resolve(child, control);
        if (resolved != S_OK) return resolved;
        HWND window = Manager()->GetPaintWindow();
        RECT r = {};
        if (control) {
            Manager()->EnsureLayout();
            r = control->GetPos();
        } else {
            GetClientRect(window, &r);
        }
        MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&r), 2);
        *left = r.left;
        *top = r.top;
        *width = r.right - r.left;
        *height = r.bottom - r.top;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override {
        if (!end) return E_POINTER;
        VariantInit(end);
        CControlUI* control = nullptr;
        HRESULT resolved = Resolve(start, control);
        if (resolved != S_OK) return resolved;
        std::vector<CControlUI*> children = Manager()->AccessibleChildren();
        CControlUI* target = nullptr;
        if (!control) {
            if (direction == NAVDIR_FIRSTCHILD && !children.empty()) target = children.front();
            if (direction == NAVDIR_LASTCHILD && !children.empty()) target = children.back();
        } else {
            auto found = std::find(children.begin(), children.end(), control);
            if (found != children.end()) {
                if (direction == NAVDIR_NEXT && found + 1 != children.end()) target = *(found + 1);
                if (direction == NAVDIR_PREVIOUS && found != children.begin()) target = *(found - 1);
            }
        }
        return target ? ChildVariant(target, end) : S_FALSE;
    }

    HRESULT STDMETHODCALLTYPE accHitTest(long left, long top, VARIANT* child) override {
        if (!child) return E_POINTER;
        VariantInit(child);
        CPaintManagerUI* manager = Manager();
        if (!manager) return RPC_E_DISCONNECTED;
        HWND window = manager->GetPaintWindow();
        POINT pt = {left, top};
        ScreenToClient(window, &pt);
        RECT client = {};
        GetClientRect(window, &client);
        if (!PtInRect(&client, pt)) return S_FALSE;
        // The deepest control under the point that screen readers see.
        std::vector<CControlUI*> children = manager->AccessibleChildren();
        for (CControlUI* control = manager->FindControl(pt); control; control = control->GetParent()) {
            if (std::find(children.begin(), children.end(), control) != children.end()) return ChildVariant(control, child);
        }
        child->vt = VT_I4;
        child->lVal = CHILDID_SELF;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
        CControlUI* control = nullptr;
        HRESULT resolved = Resolve(child, control);
        if (resolved != S_OK) return resolved;
        if (!control || control->DefaultActionName().empty()) return DISP_E_MEMBERNOTFOUND;
        if (!control->IsEnabled() || !control->IsVisibleInTree()) return E_FAIL;
        Manager()->PostDefaultAction(control);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

    // IEnumVARIANT: the children shown now, as AccessibleChildren reads them.
    HRESULT STDMETHODCALLTYPE Next(ULONG wanted, VARIANT* out, ULONG* fetched) override {
        if (fetched) *fetched = 0;
        if (!out) return E_POINTER;
        CPaintManagerUI* manager = Manager();
        if (!manager) return RPC_E_DISCONNECTED;
        std::vector<CControlUI*> children = manager->AccessibleChildren();
        ULONG given = 0;
        while (given < wanted && cursor_ < children.size()) {
            VariantInit(&out[given]);
            if (ChildVariant(children[cursor_], &out[given]) != S_OK) {
                out[given].vt = VT_I4;
                out[given].lVal = manager->AccessibleId(children[cursor_]);
            }
            ++given;
            ++cursor_;
        }
        if (fetched) *fetched = given;
        return given == wanted ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
        CPaintManagerUI* manager = Manager();
        if (!manager) return RPC_E_DISCONNECTED;
        cursor_ += count;
        return cursor_ <= manager->AccessibleChildren().size() ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Reset() override {
        cursor_ = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IEnumVARIANT** copy) override {
        if (!copy) return E_POINTER;
        *copy = new AccessibleWindow(link_, cursor_);
        return S_OK;
    }

protected:
    void* OtherInterface(REFIID riid) override {
        return riid == __uuidof(IEnumVARIANT) ? static_cast<IEnumVARIANT*>(this) : nullptr;
    }
    HWND ObjectWindow() const override {
        CPaintManagerUI* manager = Manager();
        return manager ? manager->GetPaintWindow() : nullptr;
    }

private:
    // The manager while its window lives, else null.
    CPaintManagerUI* Manager() const {
        CPaintManagerUI* manager = link_->manager;
        return manager && IsWindow(manager->GetPaintWindow()) ? manager : nullptr;
    }

    // The control a child id names (null for the client area itself).
    HRESULT Resolve(const VARIANT& child, CControlUI*& control) {
        control = nullptr;
        CPaintManagerUI* manager = Manager();
        if (!manager) return RPC_E_DISCONNECTED;
        if (child.vt != VT_I4) return E_INVALIDARG;
        if (child.lVal == CHILDID_SELF) return S_OK;
        control = manager->AccessibleControl(child.lVal);
        if (!control || control->AccessibleRole() == 0) return E_INVALIDARG;
        return S_OK;
    }

    // A child as clients expect it: the child window's own object, or the id.
    HRESULT ChildVariant(CControlUI* control, VARIANT* out) {
        if (HWND window = control->GetChildWindow()) {
            IDispatch* object = nullptr;
            if (SUCCEEDED(ChildWindowObject(window, &object))) {
                out->vt = VT_DISPATCH;
                out->pdispVal = object;
                return S_OK;
            }
        }
        out->vt = VT_I4;
        out->lVal = Manager()->AccessibleId(control);
        return S_OK;
    }

    std::shared_ptr<AccessibleLink> link_;
    ULONG cursor_ = 0;
};

}  // namespace

IAccessible* CreateAccessibleWindow(std::shared_ptr<AccessibleLink> link) {
    return new AccessibleWindow(std::move(link));
}
