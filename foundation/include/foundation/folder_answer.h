// What the folder picker (the unelevated helper program that shows the
// shell's folder browser for the setup program) answers, as bytes on the
// setup program's pipe. The setup program runs with administrator rights and
// the picker as the signed-in user: the answer is a standard user's text, so
// the setup program reads at most kFolderAnswerMaxBytes and takes only a
// well-formed answer: UTF-16LE text, no NUL, one of the two forms below, the
// folder a plain drive path ("C:\...") of at most kFolderAnswerMaxFolder
// characters. The folder is then checked as a typed one is.
#pragma once

#include <string>

// "folder:" followed by the chosen folder, or "cancelled".
inline constexpr wchar_t kFolderAnswerChosenTag[] = L"folder:";
inline constexpr wchar_t kFolderAnswerCancelled[] = L"cancelled";
// The longest folder an answer may carry (what the shell's browser can
// return: MAX_PATH with its terminating NUL), and the largest answer.
inline constexpr size_t kFolderAnswerMaxFolder = 259;
inline constexpr size_t kFolderAnswerMaxBytes = (7 + kFolderAnswerMaxFolder) * sizeof(wchar_t);

enum class FolderAnswerKind {
    Chosen,     // folder holds the chosen folder
    Cancelled,  // the user closed the browser without a folder (or one without a file-system path)
    Malformed,  // anything else: refused
};

struct FolderAnswer {
    FolderAnswerKind kind = FolderAnswerKind::Malformed;
    std::wstring folder;
};

// The bytes the picker writes for a chosen folder, and for a cancel.
std::string EncodeChosenFolder(const std::wstring& folder);
std::string EncodeCancelled();
// Reads an answer's bytes (the whole message as it came).
FolderAnswer ParseFolderAnswer(const std::string& bytes);
// True for a plain drive path of at most kFolderAnswerMaxFolder characters:
// a drive letter, ":\", then names separated by single backslashes (an
// optional one at the end), none of them "." or "..", no control character
// and none of < > : " / | ? *.
bool IsPlainDrivePath(const std::wstring& folder);
