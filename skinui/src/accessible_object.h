// What the toolkit's accessible objects share: one reference when made,
// deletion at the last release, the interfaces every one of them answers
// (IUnknown, IDispatch, IAccessible and IOleWindow, whose window tells
// clients which window the object speaks for), and IDispatch answered from
// Windows' own type library of IAccessible, so that script clients can call
// the object by name.
#pragma once

#include <windows.h>
#include <ole2.h>
#include <oleacc.h>

class AccessibleObject : public IAccessible, public IOleWindow {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IDispatch, through the type library's description of IAccessible.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO* exception, UINT* argument) override;

    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override;
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

protected:
    virtual ~AccessibleObject() = default;
    // An interface of the object beyond the shared ones, or null.
    virtual void* OtherInterface(REFIID riid) { return nullptr; }
    // The window the object speaks for; null once it is gone.
    virtual HWND ObjectWindow() const = 0;

private:
    LONG references_ = 1;
};
