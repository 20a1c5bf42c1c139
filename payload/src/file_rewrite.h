// Rewriting a file in place: an existing file that is read-only, hidden or
// system cannot be opened for writing and truncated as it stands, so these
// attributes are cleared first; whoever writes it sets its attributes again.
#pragma once

// Clears the read-only, hidden and system attributes of an existing file;
// nothing for a missing file or a folder.
void ClearAttributesForRewrite(const wchar_t* path);
