/* A DLL that stands for one planted beside a program: the DLL-loading tests
   check that the programs' way of loading never picks it up. */
#include <windows.h>

__declspec(dllexport) int PlantedLibraryMarker(void) { return 42; }
