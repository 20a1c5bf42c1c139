#!/usr/bin/env bash
# The full C++ runtime of Protocol Buffers (libprotobuf, and libprotobuf-lite)
# from Debian's protobuf source package, as static libraries with the CMake
# package (find_package(protobuf CONFIG), targets protobuf::libprotobuf and
# protobuf::libprotobuf-lite). No protoc here: the build host's packaged protoc
# of the same version generates the code.
source "$(dirname "$0")/common.sh"
version=$(required_source_version protobuf)
prefix=$(dep_prefix protobuf "$version-small-checked")
if [ ! -f "$prefix/.done" ]; then
    src=$(fetch_source protobuf "$version")
    cmake_install "$(dirname "$src")" "$src" "$prefix" \
        "${small_build_options[@]}" \
        -DBUILD_SHARED_LIBS=OFF -Dprotobuf_BUILD_SHARED_LIBS=OFF \
        -Dprotobuf_BUILD_TESTS=OFF -Dprotobuf_BUILD_CONFORMANCE=OFF \
        -Dprotobuf_BUILD_EXAMPLES=OFF -Dprotobuf_BUILD_PROTOC_BINARIES=OFF \
        -Dprotobuf_BUILD_LIBPROTOC=OFF -Dprotobuf_WITH_ZLIB=OFF
    finish_dep "$prefix" protobuf "$version"
fi
echo "$prefix"
