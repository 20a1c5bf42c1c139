// A private object namespace whose boundary is the administrators group. A
// name "<prefix>\<name>" in it is reached only by processes whose token holds
// that group, so no standard user can make such a name first, as anyone can
// make a name in "Global\". The namespace lives while a handle of it is open:
// an object is found by its name only while its maker keeps the namespace.
// The kernel32 functions are looked up at run time, since Wine lacks them.
#pragma once

#include <windows.h>

#include <string>

#include "foundation/instance_lock_road.h"

class AdministratorsNamespace {
public:
    AdministratorsNamespace() = default;
    ~AdministratorsNamespace();
    AdministratorsNamespace(AdministratorsNamespace&& other) noexcept;
    AdministratorsNamespace& operator=(AdministratorsNamespace&& other) noexcept;
    AdministratorsNamespace(const AdministratorsNamespace&) = delete;
    AdministratorsNamespace& operator=(const AdministratorsNamespace&) = delete;

    // Makes the namespace of that prefix with the given security, or opens it
    // when another process made it first. Answer() says how that went.
    static AdministratorsNamespace MakeOrOpen(const wchar_t* prefix, SECURITY_ATTRIBUTES* security);

    const NamespaceAnswer& Answer() const { return answer_; }
    // The full name of an object in the namespace.
    std::wstring ObjectName(const wchar_t* name) const { return prefix_ + L"\\" + name; }

private:
    HANDLE handle_ = nullptr;
    std::wstring prefix_;
    NamespaceAnswer answer_;
};
