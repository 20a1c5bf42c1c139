#!/usr/bin/env bash
# The full C++ runtime of Protocol Buffers (libprotobuf, and libprotobuf-lite)
# from Debian's protobuf source package, as static libraries with the CMake
# package (find_package(protobuf CONFIG), targets protobuf::libprotobuf and
# protobuf::libprotobuf-lite). No protoc here: the build host's packaged protoc
# of the same version generates the code.
source "$(dirname "$0")/common.sh"
version=$(source_version protobuf)
[ -n "$version" ] || { echo "no Debian source package protobuf" >&2; exit 1; }
prefix=$(dep_prefix protobuf "$version")
if [ ! -f "$prefix/.done" ]; then
    src=$(fetch_source protobuf "$version")
    work=$(dirname "$src"); build="$work/build"; log="$work/build.log"
    rm -rf "$prefix"
    cd "$work"
    {
        cmake -S "$src" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
            -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
            -DBUILD_SHARED_LIBS=OFF -Dprotobuf_BUILD_SHARED_LIBS=OFF \
            -Dprotobuf_BUILD_TESTS=OFF -Dprotobuf_BUILD_CONFORMANCE=OFF \
            -Dprotobuf_BUILD_EXAMPLES=OFF -Dprotobuf_BUILD_PROTOC_BINARIES=OFF \
            -Dprotobuf_BUILD_LIBPROTOC=OFF -Dprotobuf_WITH_ZLIB=OFF &&
        cmake --build "$build" -j"$jobs" &&
        cmake --install "$build"
    } >"$log" 2>&1 || { tail -n 100 "$log" >&2; exit 1; }
    finish_dep "$prefix" protobuf "$version"
fi
echo "$prefix"
