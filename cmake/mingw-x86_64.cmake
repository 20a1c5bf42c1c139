# 64-bit Windows: used to run the test suite on hosts whose kernel cannot run
# 32-bit Linux programs (and therefore not 32-bit Wine).
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TOOLCHAIN_PREFIX x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
