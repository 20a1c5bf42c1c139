// A program file loaded as data, for reading its resources, and its fixed
// version information.
#pragma once

#include <windows.h>

#include <string>

class ProgramImage {
public:
    explicit ProgramImage(const std::wstring& path);
    ~ProgramImage();
    ProgramImage(const ProgramImage&) = delete;
    ProgramImage& operator=(const ProgramImage&) = delete;

    HMODULE Get() const { return module_; }
    // The bytes of a resource; empty when it is missing.
    std::string Resource(const wchar_t* type, const wchar_t* name, WORD language) const;
    // The manifest (resource 1, language neutral).
    std::string Manifest() const;

private:
    HMODULE module_;
};

// The file version of a program's version resource as "major.minor.build.revision"; empty without one.
std::string FileVersionOf(const std::wstring& path);
// The administrator-rights, common-controls and supported-systems entries
// both programs' manifests carry; empty when all are there, else what is missing.
std::string MissingManifestEntries(const std::string& manifest);
