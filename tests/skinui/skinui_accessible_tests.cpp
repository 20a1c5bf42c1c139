// What a screen reader sees of the test window, asked in-process through
// Windows' own accessibility calls: the shown controls with their roles,
// names, states, values and places, the edit box's own object under the
// skin's name, hit testing and focus, default actions, and the WinEvents the
// window raises.
#include <gtest/gtest.h>

#include <oleacc.h>

#include <string>
#include <vector>

#include "foundation/handles.h"
#include "foundation/text.h"
#include "screen_reader.h"
#include "skin_window_test.h"

namespace {

VARIANT Child(LONG id) { return ChildIdVariant(id); }

// A child of the window's client object as a screen reader reads it; the edit
// box's child is an object of its own.
struct SeenChild {
    ReadChild read;
    bool ownObject = false;
};

SeenChild Read(IAccessible* parent, const VARIANT& child) {
    if (child.vt != VT_DISPATCH) return SeenChild{ReadAccessible(parent, child.lVal), false};
    ComPtr<IAccessible> own;
    child.pdispVal->QueryInterface(__uuidof(IAccessible), own.PutVoid());
    return own ? SeenChild{ReadAccessible(own.Get(), CHILDID_SELF), true} : SeenChild{};
}

class AccessibleWindowTest : public SkinWindowTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(Open());
        ASSERT_EQ(AccessibleObjectFromWindow(frame_->GetHWND(), OBJID_CLIENT, __uuidof(IAccessible), client_.PutVoid()),
                  S_OK);
    }
    void TearDown() override {
        client_.Reset();
        SkinWindowTest::TearDown();
    }
    std::vector<VARIANT> Children() {
        LONG count = 0;
        EXPECT_EQ(client_->get_accChildCount(&count), S_OK);
        std::vector<VARIANT> children(static_cast<size_t>(count) + 4);
        LONG obtained = 0;
        EXPECT_EQ(AccessibleChildren(client_.Get(), 0, count, children.data(), &obtained), S_OK);
        children.resize(static_cast<size_t>(obtained));
        return children;
    }
    // The child id of the named control, as the window gives it out.
    LONG IdOf(const wchar_t* name) { return frame_->Manager().AccessibleId(Find(name)); }
    LONG State(const wchar_t* name) { return ReadAccessible(client_.Get(), IdOf(name)).state; }

    ScopedCoInit com_;
    ComPtr<IAccessible> client_;
};

TEST_F(AccessibleWindowTest, ShownControlsAreChildrenWithRoleNameStateAndValue) {
    std::vector<VARIANT> children = Children();
    struct Expected {
        LONG role;
        const wchar_t* name;
        const wchar_t* value;
    };
    // The skin's order; pictures, layouts and the empty label are left out.
    const Expected expected[] = {
        {ROLE_SYSTEM_STATICTEXT, L"Skin demo", L""},
        {ROLE_SYSTEM_PUSHBUTTON, L"Close", L""},
        {ROLE_SYSTEM_STATICTEXT, L"Welcome to live classes", L""},
        {ROLE_SYSTEM_STATICTEXT, L"Learn anywhere, any time", L""},
        {ROLE_SYSTEM_PUSHBUTTON, L"Start", L""},
        {ROLE_SYSTEM_TEXT, L"Folder", L""},
        {ROLE_SYSTEM_PUSHBUTTON, L"Browse", L""},
        {ROLE_SYSTEM_PROGRESSBAR, L"Progress", L"40%"},
        {ROLE_SYSTEM_STATICTEXT, L"40%", L""},
        {ROLE_SYSTEM_TEXT, L"Licence", nullptr},
        {ROLE_SYSTEM_CHECKBUTTON, L"I have read and agree", L""},
        {ROLE_SYSTEM_PUSHBUTTON, L"Cancel", L""},
    };
    ASSERT_EQ(children.size(), std::size(expected));
    for (size_t i = 0; i < children.size(); ++i) {
        SCOPED_TRACE(WideToUtf8(expected[i].name));
        SeenChild seen = Read(client_.Get(), children[i]);
        EXPECT_EQ(seen.read.role, expected[i].role);
        EXPECT_EQ(seen.read.name, expected[i].name);
        if (expected[i].value) {
            EXPECT_EQ(seen.read.value, expected[i].value);
        }
        // Only the edit boxes (the folder, the licence) are objects of their own (their windows' standard ones).
        EXPECT_EQ(seen.ownObject, expected[i].role == ROLE_SYSTEM_TEXT);
        VariantClear(&children[i]);
    }
    // The licence is its box's own object: its text is the value, read-only, never unavailable.
    ComPtr<IAccessible> licenceBox;
    ASSERT_EQ(AccessibleObjectFromWindow(Find(L"Licence")->GetChildWindow(), OBJID_CLIENT, __uuidof(IAccessible),
                                         licenceBox.PutVoid()),
              S_OK);
    ReadChild licence = ReadAccessible(licenceBox.Get(), CHILDID_SELF);
    EXPECT_EQ(licence.name, L"Licence");
    EXPECT_EQ(licence.value.rfind(L"Licence", 0), 0u);
    EXPECT_EQ(licence.state & (STATE_SYSTEM_READONLY | STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_UNAVAILABLE),
              STATE_SYSTEM_READONLY | STATE_SYSTEM_FOCUSABLE);

    // The edit box's object is the box's own: its value is what is typed, its
    // description the hint.
    SendMessageW(Find(L"EditPath")->GetChildWindow(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"D:\\Classes"));
    ComPtr<IAccessible> edit;
    ASSERT_EQ(AccessibleObjectFromWindow(Find(L"EditPath")->GetChildWindow(), OBJID_CLIENT, __uuidof(IAccessible),
                                         edit.PutVoid()),
              S_OK);
    ReadChild box = ReadAccessible(edit.Get(), CHILDID_SELF);
    EXPECT_EQ(box.name, L"Folder");
    EXPECT_EQ(box.value, L"D:\\Classes");
    BSTR description = nullptr;
    EXPECT_EQ(edit->get_accDescription(Child(CHILDID_SELF), &description), S_OK);
    EXPECT_EQ(TakeBstr(description), L"Please choose a folder");
}

TEST_F(AccessibleWindowTest, StatesFollowTheControls) {
    const LONG focusable = STATE_SYSTEM_FOCUSABLE;
    EXPECT_EQ(State(L"OptAgree") & (STATE_SYSTEM_CHECKED | focusable), focusable);
    EXPECT_EQ(State(L"BtnPrimary") & (STATE_SYSTEM_DEFAULT | STATE_SYSTEM_FOCUSED), STATE_SYSTEM_DEFAULT | STATE_SYSTEM_FOCUSED);
    static_cast<COptionUI*>(Find(L"OptAgree"))->Selected(true, false);
    EXPECT_TRUE(State(L"OptAgree") & STATE_SYSTEM_CHECKED);
    Find(L"BtnBrowse")->SetEnabled(false);
    EXPECT_EQ(State(L"BtnBrowse") & (STATE_SYSTEM_UNAVAILABLE | focusable), STATE_SYSTEM_UNAVAILABLE);
    Find(L"BottomRow")->SetVisible(false);
    EXPECT_TRUE(State(L"OptAgree") & STATE_SYSTEM_INVISIBLE);
    std::vector<VARIANT> children = Children();
    EXPECT_EQ(children.size(), 10u);
    for (VARIANT& child : children) VariantClear(&child);
}

TEST_F(AccessibleWindowTest, LocationHitTestFocusAndNavigationAgree) {
    HWND window = frame_->GetHWND();
    long left = 0, top = 0, width = 0, height = 0;
    ASSERT_EQ(client_->accLocation(&left, &top, &width, &height, Child(IdOf(L"BtnClose"))), S_OK);
    RECT close = Find(L"BtnClose")->GetPos();
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&close), 2);
    EXPECT_EQ(left, close.left);
    EXPECT_EQ(top, close.top);
    EXPECT_EQ(width, Scaled(24));
    EXPECT_EQ(height, Scaled(24));

    VARIANT hit;
    ASSERT_EQ(client_->accHitTest(left + width / 2, top + height / 2, &hit), S_OK);
    EXPECT_EQ(hit.vt, VT_I4);
    EXPECT_EQ(hit.lVal, IdOf(L"BtnClose"));
    POINT edit = CentreOf(L"EditPath");
    ClientToScreen(window, &edit);
    ASSERT_EQ(client_->accHitTest(edit.x, edit.y, &hit), S_OK);
    EXPECT_EQ(hit.vt, VT_DISPATCH);
    VariantClear(&hit);
    POINT logo = CentreOf(L"Logo");
    ClientToScreen(window, &logo);
    ASSERT_EQ(client_->accHitTest(logo.x, logo.y, &hit), S_OK);
    EXPECT_EQ(hit.lVal, CHILDID_SELF);

    VARIANT focus;
    ASSERT_EQ(client_->get_accFocus(&focus), S_OK);
    EXPECT_EQ(focus.vt, VT_I4);
    EXPECT_EQ(focus.lVal, IdOf(L"BtnPrimary"));
    // Taking the focus through the object moves it as the keyboard does.
    EXPECT_EQ(client_->accSelect(SELFLAG_TAKEFOCUS, Child(IdOf(L"OptAgree"))), S_OK);
    EXPECT_EQ(frame_->Manager().GetFocus(), Find(L"OptAgree"));

    VARIANT next;
    ASSERT_EQ(client_->accNavigate(NAVDIR_NEXT, Child(IdOf(L"OptAgree")), &next), S_OK);
    EXPECT_EQ(next.lVal, IdOf(L"BtnSecondary"));
    ASSERT_EQ(client_->accNavigate(NAVDIR_FIRSTCHILD, Child(CHILDID_SELF), &next), S_OK);
    EXPECT_EQ(next.lVal, IdOf(L"LabelTitle"));
    EXPECT_EQ(client_->accNavigate(NAVDIR_NEXT, Child(IdOf(L"BtnSecondary")), &next), S_FALSE);
}

TEST_F(AccessibleWindowTest, DefaultActionsPressAndToggleFromTheMessageLoop) {
    BSTR action = nullptr;
    ASSERT_EQ(client_->get_accDefaultAction(Child(IdOf(L"OptAgree")), &action), S_OK);
    EXPECT_EQ(TakeBstr(action), L"Check");
    EXPECT_EQ(client_->accDoDefaultAction(Child(IdOf(L"OptAgree"))), S_OK);
    EXPECT_TRUE(frame_->Events().empty()) << "carried out before the call returned";
    PumpMessages();
    EXPECT_TRUE(State(L"OptAgree") & STATE_SYSTEM_CHECKED);
    ASSERT_EQ(client_->get_accDefaultAction(Child(IdOf(L"OptAgree")), &action), S_OK);
    EXPECT_EQ(TakeBstr(action), L"Uncheck");
    ASSERT_EQ(client_->get_accDefaultAction(Child(IdOf(L"BtnPrimary")), &action), S_OK);
    EXPECT_EQ(TakeBstr(action), L"Press");
    EXPECT_EQ(client_->accDoDefaultAction(Child(IdOf(L"BtnPrimary"))), S_OK);
    PumpMessages();
    EXPECT_EQ(frame_->Events(), (std::vector<std::wstring>{L"click OptAgree unselected",
                                                           L"selectchanged OptAgree selected", L"click BtnPrimary"}));
    // Nothing to do for a text, nothing done for a disabled button.
    EXPECT_EQ(client_->accDoDefaultAction(Child(IdOf(L"Heading"))), DISP_E_MEMBERNOTFOUND);
    Find(L"BtnPrimary")->SetEnabled(false);
    EXPECT_NE(client_->accDoDefaultAction(Child(IdOf(L"BtnPrimary"))), S_OK);
    // The window gone, the object says so instead of reaching for it.
    DestroyWindow(frame_->GetHWND());
    PumpMessages();
    LONG count = 0;
    EXPECT_EQ(client_->get_accChildCount(&count), RPC_E_DISCONNECTED);
}

// WinEvents seen by a hook of this thread: event, object and child.
struct SeenEvent {
    DWORD event;
    LONG object;
    LONG child;
    bool operator==(const SeenEvent& other) const {
        return event == other.event && object == other.object && child == other.child;
    }
};
std::vector<SeenEvent> g_events;
HWND g_watched = nullptr;

void CALLBACK RecordEvent(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG object, LONG child, DWORD, DWORD) {
    if (hwnd == g_watched) g_events.push_back(SeenEvent{event, object, child});
}

bool Seen(const SeenEvent& wanted) {
    for (const SeenEvent& event : g_events) {
        if (event == wanted) return true;
    }
    return false;
}

// The window is a dialog named by its page's title; the page's message is the
// description of the focused control (and of the window when nothing in it
// has the focus), read as an alert on an alert page, which raises an alert
// event when it appears. The default state is the one Enter would press.
TEST_F(AccessibleWindowTest, PagesNameTheWindowDescribeTheFocusAndAlert) {
    g_watched = frame_->GetHWND();
    g_events.clear();
    HWINEVENTHOOK hook = SetWinEventHook(EVENT_MIN, EVENT_MAX, nullptr, RecordEvent, GetCurrentProcessId(), 0,
                                         WINEVENT_OUTOFCONTEXT);
    ASSERT_NE(hook, nullptr);
    VARIANT role;
    ASSERT_EQ(client_->get_accRole(Child(CHILDID_SELF), &role), S_OK);
    EXPECT_EQ(role.lVal, ROLE_SYSTEM_DIALOG);
    CControlUI* page = Find(L"LogoRow");
    page->SetAttribute(L"pagetitle", L"Heading");
    page->SetAttribute(L"pagetext", L"Subheading");
    page->SetAttribute(L"firstfocus", L"BtnSecondary");
    page->SetAttribute(L"alert", L"true");
    page->SetVisible(false);
    PumpMessages();
    page->SetVisible(true);
    for (int i = 0; i < 5; ++i) PumpMessages();
    UnhookWinEvent(hook);

    ReadChild window = ReadAccessible(client_.Get(), CHILDID_SELF);
    EXPECT_EQ(window.name, L"Welcome to live classes");
    ReadChild focused = ReadAccessible(client_.Get(), IdOf(L"BtnSecondary"));
    EXPECT_TRUE(focused.Has(STATE_SYSTEM_FOCUSED | STATE_SYSTEM_DEFAULT));
    EXPECT_EQ(focused.description, L"Learn anywhere, any time");
    EXPECT_EQ(ReadAccessible(client_.Get(), IdOf(L"BtnPrimary")).description, L"");
    EXPECT_FALSE(State(L"BtnPrimary") & STATE_SYSTEM_DEFAULT) << "Enter presses the focused button";
    EXPECT_EQ(ReadAccessible(client_.Get(), IdOf(L"Subheading")).role, ROLE_SYSTEM_ALERT);
    EXPECT_TRUE(Seen({EVENT_SYSTEM_ALERT, OBJID_CLIENT, IdOf(L"Subheading")}));
    EXPECT_TRUE(Seen({EVENT_OBJECT_FOCUS, OBJID_CLIENT, IdOf(L"BtnSecondary")}));
    // Focus on an option: Enter presses the default button again.
    frame_->Manager().SetFocus(Find(L"OptAgree"));
    EXPECT_TRUE(State(L"BtnPrimary") & STATE_SYSTEM_DEFAULT);

    // Nothing in the window takes the focus: the window itself has it, and is told so.
    g_events.clear();
    hook = SetWinEventHook(EVENT_MIN, EVENT_MAX, nullptr, RecordEvent, GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
    for (const wchar_t* name : {L"ButtonRow", L"PathRow", L"Licence", L"BottomRow", L"BtnClose"}) Find(name)->SetVisible(false);
    for (int i = 0; i < 5; ++i) PumpMessages();
    UnhookWinEvent(hook);
    VARIANT focus;
    ASSERT_EQ(client_->get_accFocus(&focus), S_OK);
    EXPECT_EQ(focus.vt, VT_I4);
    EXPECT_EQ(focus.lVal, CHILDID_SELF);
    window = ReadAccessible(client_.Get(), CHILDID_SELF);
    EXPECT_TRUE(window.Has(STATE_SYSTEM_FOCUSED));
    EXPECT_EQ(window.description, L"Learn anywhere, any time");
    EXPECT_TRUE(Seen({EVENT_OBJECT_FOCUS, OBJID_CLIENT, CHILDID_SELF}));
}

// Script clients call the objects by name: IDispatch answers from Windows'
// type library of IAccessible.
TEST_F(AccessibleWindowTest, DispatchCallsReachTheObject) {
    ComPtr<IDispatch> dispatch;
    ASSERT_EQ(client_->QueryInterface(__uuidof(IDispatch), dispatch.PutVoid()), S_OK);
    UINT infos = 0;
    ASSERT_EQ(dispatch->GetTypeInfoCount(&infos), S_OK);
    ASSERT_EQ(infos, 1u) << "no type library of IAccessible";
    LPOLESTR name = const_cast<LPOLESTR>(L"accName");
    DISPID id = 0;
    ASSERT_EQ(dispatch->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id), S_OK);
    VARIANT child = Child(IdOf(L"BtnPrimary"));
    DISPPARAMS params = {&child, nullptr, 1, 0};
    VARIANT result;
    VariantInit(&result);
    ASSERT_EQ(dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &params, &result, nullptr, nullptr),
              S_OK);
    ASSERT_EQ(result.vt, VT_BSTR);
    EXPECT_EQ(std::wstring(result.bstrVal), L"Start");
    VariantClear(&result);
}

TEST_F(AccessibleWindowTest, ChangesRaiseWinEvents) {
    g_watched = frame_->GetHWND();
    g_events.clear();
    HWINEVENTHOOK hook = SetWinEventHook(EVENT_MIN, EVENT_MAX, nullptr, RecordEvent, GetCurrentProcessId(), 0,
                                         WINEVENT_OUTOFCONTEXT);
    ASSERT_NE(hook, nullptr);
    frame_->Manager().SetFocus(Find(L"OptAgree"));
    static_cast<COptionUI*>(Find(L"OptAgree"))->Selected(true);
    static_cast<CProgressUI*>(Find(L"ProgressDemo"))->SetValue(70);
    Find(L"LabelPercent")->SetText(L"70%");
    Find(L"BottomRow")->SetVisible(false);
    for (int i = 0; i < 10; ++i) PumpMessages();
    UnhookWinEvent(hook);
    EXPECT_TRUE(Seen({EVENT_OBJECT_FOCUS, OBJID_CLIENT, IdOf(L"OptAgree")}));
    EXPECT_TRUE(Seen({EVENT_OBJECT_STATECHANGE, OBJID_CLIENT, IdOf(L"OptAgree")}));
    EXPECT_TRUE(Seen({EVENT_OBJECT_VALUECHANGE, OBJID_CLIENT, IdOf(L"ProgressDemo")}));
    EXPECT_TRUE(Seen({EVENT_OBJECT_NAMECHANGE, OBJID_CLIENT, IdOf(L"LabelPercent")}));
    // The page changed, and the focus moved to the new page's first control.
    EXPECT_TRUE(Seen({EVENT_OBJECT_REORDER, OBJID_CLIENT, CHILDID_SELF}));
    EXPECT_TRUE(Seen({EVENT_OBJECT_FOCUS, OBJID_CLIENT, IdOf(L"BtnPrimary")}));
}

}  // namespace
