// The uninstaller's last page when the removal did not finish: what stayed of
// the client (the first file or folder that could not be removed, by its
// name, and how many more) and what finishes the removal, in the user's language.
#pragma once

#include <string>
#include <vector>

// The most characters of a kept entry's name the page shows.
inline constexpr size_t kShownKeptNameLength = 32;

// The name the page shows for a kept entry given relative to the install
// folder: its last part; one longer than kShownKeptNameLength keeps its start
// and its end (the extension) around an ellipsis.
std::wstring ShownKeptName(const std::wstring& relativePath);

// The message of a removal that left the client's files kept (relative to
// the install folder, the first one met first); a general one when the
// removal could not say which.
std::wstring IncompleteRemovalMessage(const std::vector<std::wstring>& kept, bool chinese);
// The message of a removal that could not start.
std::wstring RemovalNotStartedMessage(bool chinese);
