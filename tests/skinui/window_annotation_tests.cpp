// Direct Annotation of the edit boxes at its seam: what the toolkit asks of
// the system's annotation service (IAccPropServices), recorded by a stand-in
// service, since Wine's service accepts nothing (its calls are stubs): the
// name and the description set on the box's client object itself, a missing
// description cleared, and a refusing service reported.
#include <gtest/gtest.h>

#include <oleacc.h>

#include <cstdint>
#include <string>
#include <vector>

#include "skinui/window_annotation.h"

namespace {

struct SetCall {
    HWND hwnd;
    DWORD object;
    DWORD child;
    GUID prop;
    std::wstring text;
};

// Records what it is asked; refuses everything when told to.
class RecordingServices : public IAccPropServices {
public:
    explicit RecordingServices(bool refuse = false) : refuse_(refuse) {}
    std::vector<SetCall> sets;
    std::vector<GUID> cleared;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (riid == IID_IUnknown || riid == IID_IAccPropServices) {
            *object = this;
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE SetHwndPropStr(HWND hwnd, DWORD object, DWORD child, MSAAPROPID prop, LPCWSTR text) override {
        if (refuse_) return E_NOTIMPL;
        sets.push_back(SetCall{hwnd, object, child, prop, text});
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ClearHwndProps(HWND, DWORD object, DWORD child, const MSAAPROPID* props, int count) override {
        if (refuse_) return E_NOTIMPL;
        EXPECT_EQ(object, static_cast<DWORD>(OBJID_CLIENT));
        EXPECT_EQ(child, static_cast<DWORD>(CHILDID_SELF));
        for (int i = 0; i < count; ++i) cleared.push_back(props[i]);
        return S_OK;
    }
    // Not asked for by the toolkit.
    HRESULT STDMETHODCALLTYPE SetPropValue(const BYTE*, DWORD, MSAAPROPID, VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetPropServer(const BYTE*, DWORD, const MSAAPROPID*, int, IAccPropServer*,
                                            AnnoScope) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE ClearProps(const BYTE*, DWORD, const MSAAPROPID*, int) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetHwndProp(HWND, DWORD, DWORD, MSAAPROPID, VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetHwndPropServer(HWND, DWORD, DWORD, const MSAAPROPID*, int, IAccPropServer*,
                                                AnnoScope) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE ComposeHwndIdentityString(HWND, DWORD, DWORD, BYTE**, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DecomposeHwndIdentityString(const BYTE*, DWORD, HWND*, DWORD*, DWORD*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetHmenuProp(HMENU, DWORD, MSAAPROPID, VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetHmenuPropStr(HMENU, DWORD, MSAAPROPID, LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetHmenuPropServer(HMENU, DWORD, const MSAAPROPID*, int, IAccPropServer*,
                                                 AnnoScope) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE ClearHmenuProps(HMENU, DWORD, const MSAAPROPID*, int) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ComposeHmenuIdentityString(HMENU, DWORD, BYTE**, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DecomposeHmenuIdentityString(const BYTE*, DWORD, HMENU*, DWORD*) override {
        return E_NOTIMPL;
    }

private:
    bool refuse_;
};

HWND SomeWindow() { return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1234)); }

}  // namespace

TEST(WindowAnnotation, NameAndDescriptionGoOnTheBoxsOwnClientObject) {
    const struct {
        const wchar_t* name;
        const wchar_t* description;
    } cases[] = {{L"Installation folder", L"Please choose the installation location"}, {L"安装位置", L"请选择安装位置"}};
    for (const auto& c : cases) {
        RecordingServices services;
        ASSERT_TRUE(AnnotateWindow(services, SomeWindow(), c.name, c.description));
        ASSERT_EQ(services.sets.size(), 2u);
        EXPECT_EQ(services.sets[0].prop, PROPID_ACC_NAME);
        EXPECT_EQ(services.sets[0].text, c.name);
        EXPECT_EQ(services.sets[1].prop, PROPID_ACC_DESCRIPTION);
        EXPECT_EQ(services.sets[1].text, c.description);
        for (const SetCall& set : services.sets) {
            EXPECT_EQ(set.hwnd, SomeWindow());
            EXPECT_EQ(set.object, static_cast<DWORD>(OBJID_CLIENT));
            EXPECT_EQ(set.child, static_cast<DWORD>(CHILDID_SELF));
        }
        EXPECT_TRUE(services.cleared.empty());
    }
}

TEST(WindowAnnotation, AMissingDescriptionIsClearedAndTheAnnotationsGoWithTheBox) {
    RecordingServices services;
    ASSERT_TRUE(AnnotateWindow(services, SomeWindow(), L"Installation licence", L""));
    ASSERT_EQ(services.sets.size(), 1u);
    EXPECT_EQ(services.sets[0].prop, PROPID_ACC_NAME);
    EXPECT_EQ(services.cleared, std::vector<GUID>{PROPID_ACC_DESCRIPTION});
    services.cleared.clear();
    ClearWindowAnnotation(services, SomeWindow());
    EXPECT_EQ(services.cleared, (std::vector<GUID>{PROPID_ACC_NAME, PROPID_ACC_DESCRIPTION}));
}

// A service that refuses (Wine's) is reported, so the box names itself instead.
TEST(WindowAnnotation, ARefusingServiceIsReported) {
    RecordingServices services(true);
    EXPECT_FALSE(AnnotateWindow(services, SomeWindow(), L"Installation folder", L"hint"));
    EXPECT_FALSE(AnnotateWindow(nullptr, L"Installation folder", L""));
}
