# Imported targets of the cross-built dependencies (see scripts/deps).

# LZMA SDK 7z decoder (lib7zdec.a, headers in include/lzma-sdk).
find_library(LZMA7Z_LIBRARY NAMES 7zdec REQUIRED)
find_path(LZMA7Z_INCLUDE_DIR NAMES lzma-sdk/7z.h REQUIRED)
add_library(lzma7z STATIC IMPORTED GLOBAL)
set_target_properties(lzma7z PROPERTIES IMPORTED_LOCATION ${LZMA7Z_LIBRARY}
                                        INTERFACE_INCLUDE_DIRECTORIES ${LZMA7Z_INCLUDE_DIR})
