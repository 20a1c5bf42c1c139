// Registration of the client with Windows: application path, uninstall entry,
// URL protocol and shortcuts, and the removal of an earlier installation's.
#include "install_manager.h"

void CKVInstallMgr::RemoveOldRegistryKeys() {}
void CKVInstallMgr::RemoveDesktopShortcut(const wchar_t*) {}
void CKVInstallMgr::RemoveShortcuts() {}
void CKVInstallMgr::WriteRegistryEntries() {}
void CKVInstallMgr::RegisterUrlProtocol() {}
void CKVInstallMgr::CreateShortcuts() {}
