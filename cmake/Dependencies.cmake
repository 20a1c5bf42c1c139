# Imported targets of the cross-built dependencies (see scripts/deps).

# A dependency rebuilt into a new prefix (other build settings, a new
# version) changes KESTRANO_DEPS_PREFIXES; the places found in the old
# prefixes, which the cache keeps, are then looked up again.
set(kestrano_found_in_prefixes protobuf_DIR CURL_DIR jsoncpp_DIR jansson_DIR pugixml_DIR GTest_DIR
    LZMA7Z_LIBRARY LZMA7Z_INCLUDE_DIR ZLIB_STATIC_LIBRARY MINIZIP_LIBRARY MINIZIP_INCLUDE_DIR)
if(NOT "${KESTRANO_DEPS_PREFIXES}" STREQUAL "${KESTRANO_DEPS_PREFIXES_FOUND}")
  foreach(var ${kestrano_found_in_prefixes})
    unset(${var} CACHE)
  endforeach()
  set(KESTRANO_DEPS_PREFIXES_FOUND "${KESTRANO_DEPS_PREFIXES}" CACHE INTERNAL "The prefixes the dependencies were found in")
endif()

# LZMA SDK 7z decoder (lib7zdec.a, headers in include/lzma-sdk).
find_library(LZMA7Z_LIBRARY NAMES 7zdec REQUIRED)
find_path(LZMA7Z_INCLUDE_DIR NAMES lzma-sdk/7z.h REQUIRED)
add_library(lzma7z STATIC IMPORTED GLOBAL)
set_target_properties(lzma7z PROPERTIES IMPORTED_LOCATION ${LZMA7Z_LIBRARY}
                                        INTERFACE_INCLUDE_DIRECTORIES ${LZMA7Z_INCLUDE_DIR})

# Usage reporting: protobuf (full runtime), libcurl, JsonCpp, Jansson.
find_package(protobuf CONFIG REQUIRED)
find_package(CURL CONFIG REQUIRED)
find_package(jsoncpp CONFIG REQUIRED)
find_package(jansson CONFIG REQUIRED)
# The code generator is the host's packaged protoc, of the same version as the runtime.
find_program(KESTRANO_PROTOC protoc REQUIRED)

# The window toolkit: zlib with minizip's zip reader (libz.a, libminizip.a,
# headers in include/minizip), and pugixml.
find_library(ZLIB_STATIC_LIBRARY NAMES libz.a REQUIRED)
find_library(MINIZIP_LIBRARY NAMES libminizip.a REQUIRED)
find_path(MINIZIP_INCLUDE_DIR NAMES minizip/unzip.h REQUIRED)
add_library(zlib STATIC IMPORTED GLOBAL)
set_target_properties(zlib PROPERTIES IMPORTED_LOCATION ${ZLIB_STATIC_LIBRARY}
                                      INTERFACE_INCLUDE_DIRECTORIES ${MINIZIP_INCLUDE_DIR})
add_library(minizip STATIC IMPORTED GLOBAL)
set_target_properties(minizip PROPERTIES IMPORTED_LOCATION ${MINIZIP_LIBRARY}
                                         INTERFACE_INCLUDE_DIRECTORIES ${MINIZIP_INCLUDE_DIR}
                                         INTERFACE_LINK_LIBRARIES zlib)
find_package(pugixml CONFIG REQUIRED)
