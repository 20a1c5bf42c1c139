// The earlier installation in the install folder, kept aside while a new one
// is unpacked: moved into a sibling folder after a journal says so, put back
// when the installation fails, removed once the new one is unpacked and
// registered. A run ended by force leaves the journal, and the next run of
// the setup program finishes or rolls back what it names.
#pragma once

#include <string>
#include <vector>

#include "foundation/install_journal.h"

class CEarlierInstallation {
public:
    // installFolder ends in a backslash.
    explicit CEarlierInstallation(const std::wstring& installFolder);

    // Moves aside the entries of the install folder with these names, after finishing what an interrupted run left. False when that
    // cannot be finished or the journal cannot be written: nothing has then
    // been moved, and nothing may be installed.
    bool KeepAside(const std::vector<std::wstring>& names);
    // The new installation is unpacked (and on the disk): from now on a run
    // ended by force is finished, not rolled back. False when the journal
    // cannot say so: the installation must then be rolled back.
    bool MarkUnpacked();
    // The installation failed: what it unpacked goes, the earlier entries come
    // back. False when some are still aside (logged; the next run goes on).
    bool PutBack();
    // The installation succeeded: what was kept aside goes.
    void RemoveKept();

private:
    InstallJournal journal_;
    bool active_ = false;
};

// Finishes or rolls back what the journal beside this install folder names;
// nothing when there is none. False when a journal is still there afterwards
// (part of the earlier installation is still aside) or cannot be read (then
// nothing at all is done): no installation may go on in that folder.
bool FinishInterruptedInstallation(const std::wstring& installFolder);
// The same for every folder an installation may have used: the recorded one,
// the proposed one and the updater's default.
void FinishInterruptedInstallations();
