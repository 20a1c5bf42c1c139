#include "foundation/private_namespace.h"

#include <utility>

namespace {

// The namespace functions of kernel32, null where the system has none.
struct NamespaceFunctions {
    decltype(&CreateBoundaryDescriptorW) createBoundary = nullptr;
    decltype(&AddSIDToBoundaryDescriptor) addSid = nullptr;
    decltype(&DeleteBoundaryDescriptor) deleteBoundary = nullptr;
    decltype(&CreatePrivateNamespaceW) create = nullptr;
    decltype(&OpenPrivateNamespaceW) open = nullptr;
    decltype(&ClosePrivateNamespace) close = nullptr;

    bool Complete() const { return createBoundary && addSid && deleteBoundary && create && open && close; }
};

template <class Function>
void LookUp(HMODULE module, const char* name, Function& function) {
    function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

const NamespaceFunctions& Functions() {
    static const NamespaceFunctions functions = [] {
        NamespaceFunctions found;
        HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
        if (!kernel) return found;
        LookUp(kernel, "CreateBoundaryDescriptorW", found.createBoundary);
        LookUp(kernel, "AddSIDToBoundaryDescriptor", found.addSid);
        LookUp(kernel, "DeleteBoundaryDescriptor", found.deleteBoundary);
        LookUp(kernel, "CreatePrivateNamespaceW", found.create);
        LookUp(kernel, "OpenPrivateNamespaceW", found.open);
        LookUp(kernel, "ClosePrivateNamespace", found.close);
        return found;
    }();
    return functions;
}

// A boundary descriptor, deleted when it goes.
class Boundary {
public:
    explicit Boundary(HANDLE handle) : handle_(handle) {}
    ~Boundary() {
        if (handle_) Functions().deleteBoundary(handle_);
    }
    Boundary(const Boundary&) = delete;
    Boundary& operator=(const Boundary&) = delete;
    HANDLE* Address() { return &handle_; }
    HANDLE Get() const { return handle_; }

private:
    HANDLE handle_;
};

NamespaceAnswer Failed(const wchar_t* call, DWORD error) {
    // A call that fails without saying why is one that is not implemented.
    return NamespaceAnswer{false, call, error == ERROR_SUCCESS ? static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED) : error};
}

}  // namespace

AdministratorsNamespace::~AdministratorsNamespace() {
    // Not destroyed: another process may still use it; it goes with the last handle.
    if (handle_) Functions().close(handle_, 0);
}

AdministratorsNamespace::AdministratorsNamespace(AdministratorsNamespace&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), prefix_(std::move(other.prefix_)), answer_(other.answer_) {}

AdministratorsNamespace& AdministratorsNamespace::operator=(AdministratorsNamespace&& other) noexcept {
    if (this != &other) {
        if (handle_) Functions().close(handle_, 0);
        handle_ = std::exchange(other.handle_, nullptr);
        prefix_ = std::move(other.prefix_);
        answer_ = other.answer_;
    }
    return *this;
}

AdministratorsNamespace AdministratorsNamespace::MakeOrOpen(const wchar_t* prefix, SECURITY_ATTRIBUTES* security) {
    AdministratorsNamespace space;
    space.prefix_ = prefix;
    const NamespaceFunctions& functions = Functions();
    if (!functions.Complete()) {
        space.answer_ = Failed(L"GetProcAddress(CreatePrivateNamespaceW)", ERROR_PROC_NOT_FOUND);
        return space;
    }
    SetLastError(ERROR_SUCCESS);
    Boundary boundary(functions.createBoundary(prefix, 0));
    if (!boundary.Get()) {
        space.answer_ = Failed(L"CreateBoundaryDescriptorW", GetLastError());
        return space;
    }
    BYTE administrators[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof(administrators);
    if (!CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &size)) {
        space.answer_ = Failed(L"CreateWellKnownSid", GetLastError());
        return space;
    }
    if (!functions.addSid(boundary.Address(), administrators)) {
        space.answer_ = Failed(L"AddSIDToBoundaryDescriptor", GetLastError());
        return space;
    }
    // Between a make that finds the namespace and the open, its last holder
    // may close it: then it is made again, a few times at most.
    for (int attempt = 0; attempt < 3; ++attempt) {
        SetLastError(ERROR_SUCCESS);
        space.handle_ = functions.create(security, boundary.Get(), prefix);
        if (space.handle_) break;
        const DWORD made = GetLastError();
        if (made != ERROR_ALREADY_EXISTS) {
            space.answer_ = Failed(L"CreatePrivateNamespaceW", made);
            return space;
        }
        SetLastError(ERROR_SUCCESS);
        space.handle_ = functions.open(boundary.Get(), prefix);
        if (space.handle_) break;
        const DWORD opened = GetLastError();
        space.answer_ = Failed(L"OpenPrivateNamespaceW", opened);
        if (opened != ERROR_PATH_NOT_FOUND && opened != ERROR_FILE_NOT_FOUND && opened != ERROR_NOT_FOUND)
            return space;
    }
    if (space.handle_) space.answer_ = NamespaceAnswer{true, L"", ERROR_SUCCESS};
    return space;
}
