# How our own code is compiled and linked: every library and program of ours
# links the interface target kestrano_options (the foundation passes it on to
# whatever links it), instead of flags set for the whole tree. The imported
# dependencies are built with their own settings (scripts/deps).
add_library(kestrano_options INTERFACE)

# The Windows API level (Windows 7), wide-character API, and the version text.
target_compile_definitions(kestrano_options INTERFACE UNICODE _UNICODE WINVER=0x0601 _WIN32_WINNT=0x0601 NOMINMAX
                                                      KESTRANO_VERSION_TEXT=L"${KESTRANO_VERSION}")
target_compile_options(kestrano_options INTERFACE
  $<$<COMPILE_LANGUAGE:C,CXX>:-Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers>)

# Nothing to ship beside the .exe: the C and C++ run-times and winpthreads are linked in.
target_link_options(kestrano_options INTERFACE -static -static-libgcc -static-libstdc++)

# Small programs: every function and datum in a section of its own, so that the
# linker leaves out what nothing uses; a release build optimises for size,
# except in a target whose property KESTRANO_OPTIMIZE_FOR_SPEED is on, where
# speed matters (the payload library's unpacking): -O2 there.
define_property(TARGET PROPERTY KESTRANO_OPTIMIZE_FOR_SPEED
  BRIEF_DOCS "Optimise this target's release code for speed (-O2) instead of size (-Os)")
target_compile_options(kestrano_options INTERFACE
  $<$<COMPILE_LANGUAGE:C,CXX>:-ffunction-sections -fdata-sections>
  $<$<AND:$<CONFIG:Release>,$<COMPILE_LANGUAGE:C,CXX>>:$<IF:$<BOOL:$<TARGET_PROPERTY:KESTRANO_OPTIMIZE_FOR_SPEED>>,-O2,-Os>>)
target_link_options(kestrano_options INTERFACE -Wl,--gc-sections)
