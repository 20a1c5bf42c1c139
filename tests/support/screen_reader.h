// A screen reader's view of another process's window, for the end-to-end
// tests: the window's client object reached with AccessibleObjectFromWindow
// (across the process boundary, as Narrator and NVDA reach it), its children
// read with their role, name, state, value and place, default actions asked
// for, where the focus is, and what the window announces (value changes,
// focus moves, alerts) collected from WinEvents.
#pragma once

#include <windows.h>
#include <oleacc.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/handles.h"

// One child of the client object as it was read.
struct ReadChild {
    LONG id = 0;  // the child id; CHILDID_SELF for a child with an object of its own
    LONG role = 0;
    std::wstring name;
    std::wstring value;
    std::wstring description;
    std::wstring shortcut;
    LONG state = 0;
    RECT location = {};  // screen pixels
    bool Has(LONG flag) const { return (state & flag) == flag; }
};

class ScreenReader {
public:
    ScreenReader();
    ~ScreenReader();
    ScreenReader(const ScreenReader&) = delete;
    ScreenReader& operator=(const ScreenReader&) = delete;

    // Reaches the window's client object; false when the window gives none.
    bool Attach(HWND window);
    // The children as they are now, in the window's order.
    std::vector<ReadChild> Children();
    // Waits until the children read, in order, with these roles and names (a
    // window just shown may not answer for all of its objects yet); gives the
    // children as last read.
    std::vector<ReadChild> ChildrenOnceRead(const std::vector<std::pair<LONG, std::wstring>>& roleAndName,
                                            DWORD timeoutMs);
    // The shown child with that role and name, if any.
    std::optional<ReadChild> Find(LONG role, const std::wstring& name);
    // The window's client object itself, as it reads now.
    ReadChild Window();
    // The object get_accFocus names: a child, the window itself, or the
    // edit box's own object; nothing when the focus is outside the window.
    std::optional<ReadChild> Focused();
    // Asks the window to carry out the child's default action.
    HRESULT DoDefaultAction(const ReadChild& child);
    // Waits, pumping this thread's messages (WinEvents arrive with them),
    // until the condition holds or the time is up.
    bool WaitFor(const std::function<bool()>& condition, DWORD timeoutMs);
    // The objects that announced a new value (EVENT_OBJECT_VALUECHANGE), read
    // as a screen reader reads them when the events arrive: role, name, value.
    const std::vector<ReadChild>& ValueChanges() const;
    // What a screen reader would say for the alerts (EVENT_SYSTEM_ALERT) the
    // window raised: the alerting object's name, read when they arrived.
    const std::vector<std::wstring>& Alerts() const;
    // The focus moves the window announced (EVENT_OBJECT_FOCUS): the focused
    // object's role and name, with the window's name (its page's title) at the time.
    struct FocusEvent {
        LONG role = 0;
        std::wstring name;
        std::wstring page;
    };
    const std::vector<FocusEvent>& FocusEvents() const;
    // Whether the window has shown a page of that title: announced with its
    // focus, or the window's name now. A page that shows for a moment (the
    // last pages close themselves) counts even when it has gone by the time
    // the reader looks again.
    bool PageShown(const std::wstring& title);

private:
    ScopedCoInit com_;
    ComPtr<IAccessible> client_;
    HWND window_ = nullptr;
    HWINEVENTHOOK hook_ = nullptr;
};

// A child id as the IAccessible calls take it (CHILDID_SELF: the object itself).
VARIANT ChildIdVariant(LONG id);
// One object (or, with its id, one simple element of it) as it reads now.
ReadChild ReadAccessible(IAccessible* object, LONG id);
// The text of a BSTR a call returned, which is freed.
std::wstring TakeBstr(BSTR text);
// The children's roles and names, for messages.
std::string DescribeChildren(const std::vector<ReadChild>& children);
