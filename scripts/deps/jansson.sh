#!/usr/bin/env bash
# jansson, the C library for JSON, from Debian's jansson source package, as a
# static library with its CMake package (find_package(jansson CONFIG),
# target jansson::jansson).
source "$(dirname "$0")/common.sh"
version=$(required_source_version jansson)
prefix=$(dep_prefix jansson "$version-small-checked")
if [ ! -f "$prefix/.done" ]; then
    src=$(fetch_source jansson "$version")
    # The CMake folder is given typed: jansson declares it a PATH, and CMake
    # turns an untyped relative PATH from the command line into an absolute
    # one under the current folder.
    cmake_install "$(dirname "$src")" "$src" "$prefix" \
        "${small_build_options[@]}" \
        -DJANSSON_BUILD_SHARED_LIBS=OFF -DJANSSON_BUILD_DOCS=OFF \
        -DJANSSON_EXAMPLES=OFF -DJANSSON_WITHOUT_TESTS=ON \
        -DJANSSON_INSTALL_CMAKE_DIR:STRING=lib/cmake/jansson
    finish_dep "$prefix" jansson "$version"
fi
echo "$prefix"
