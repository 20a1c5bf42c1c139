#!/usr/bin/env bash
# pugixml, the XML parser the window toolkit reads its skins with, from
# Debian's pugixml source package, as a static library with its CMake package
# (find_package(pugixml CONFIG), target pugixml::pugixml).
source "$(dirname "$0")/common.sh"
version=$(required_source_version pugixml)
prefix=$(dep_prefix pugixml "$version")
if [ ! -f "$prefix/.done" ]; then
    src=$(fetch_source pugixml "$version")
    cmake_install "$(dirname "$src")" "$src" "$prefix" \
        -DBUILD_SHARED_LIBS=OFF -DPUGIXML_BUILD_TESTS=OFF
    finish_dep "$prefix" pugixml "$version"
fi
echo "$prefix"
