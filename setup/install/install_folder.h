// The install folder a new installation proposes and the checks a chosen
// folder must pass, in their order, before anything is installed: the same
// for the installer window and for a deployment without a window.
#pragma once

#include <string>

#include "install_target.h"

class CKVInstallMgr;


// Blanks around a folder pasted or typed are no part of it.
std::wstring TrimFolderText(const std::wstring& text);
// The folder recorded by the last installation ("InstallPath"); empty when none.
std::wstring RecordedInstallFolder();
// The folder a new installation proposes: the recorded one, else
// "Program Files\Kestrano\".
std::wstring ProposedInstallFolder();
// "Program Files\Kestrano\" (the 32-bit programs' folder).
std::wstring MachineInstallFolder();
// True for a folder inside the users' profiles folder (C:\Users).
bool IsInsideAProfile(const std::wstring& folder);
// Runs the checks on the (trimmed) folder, in their order; then the folder
// and every folder on the way to it are checked and what is missing of it is
// made (see InstallTarget::Prepare), and the manager holds it for the run.
// With FolderCompletion::Product (the window) the text is checked as typed
// and the folder is the text with the product's folder added
// (InstallTarget::CompletedFolder); "/S" installs into "/D=" itself.
enum class FolderCompletion { Exact, Product };
FolderCheck CheckInstallFolder(const std::wstring& folder, CKVInstallMgr& manager,
                               FolderCompletion completion = FolderCompletion::Exact);
// True for a folder in the user's own roaming application data: the updater's
// road installs there for that user, and the folder keeps the user's security.
bool IsUsersOwnInstallFolder(const std::wstring& folder);
