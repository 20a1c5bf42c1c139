// Loading DLLs from the system folder only: a DLL of the same name beside the
// program (here planted_library.dll, built beside this test program) is never
// taken, neither by LoadSystemLibrary nor, once the search is restricted, by
// a plain LoadLibraryW; system DLLs still load, and delay-loaded ones too.
#include <gtest/gtest.h>

#include <windows.h>

#include "foundation/system_libraries.h"

TEST(SystemLibraries, APlantedDllBesideTheProgramIsNeverLoaded) {
    // Beside the program it is found by the ordinary search, before the restriction.
    HMODULE planted = LoadLibraryW(L"planted_library.dll");
    ASSERT_NE(planted, nullptr) << "the planted DLL is not beside the test program";
    ASSERT_NE(GetProcAddress(planted, "PlantedLibraryMarker"), nullptr);
    FreeLibrary(planted);

    EXPECT_EQ(LoadSystemLibrary(L"planted_library.dll"), nullptr);
    wchar_t own[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, own, MAX_PATH);
    EXPECT_EQ(LoadSystemLibrary(own), nullptr) << "a path is no library name";
    EXPECT_NE(LoadSystemLibrary(L"bcrypt.dll"), nullptr);

    RestrictDllLoadingToSystemFolder();
    EXPECT_EQ(LoadLibraryW(L"planted_library.dll"), nullptr);
    EXPECT_NE(LoadLibraryW(L"iphlpapi.dll"), nullptr);
}
