#!/usr/bin/env bash
# pugixml, the XML parser the window toolkit reads its skins with, from
# Debian's pugixml source package, as a static library with its CMake package
# (find_package(pugixml CONFIG), target pugixml::pugixml). Without its
# std::string and stream interfaces (the toolkit parses buffers), which would
# pull the C++ library's streams and locales into the uninstaller, and without
# XPath; the package hands both settings on to the code that includes it.
source "$(dirname "$0")/common.sh"
version=$(required_source_version pugixml)
prefix=$(dep_prefix pugixml "$version-small-checked")
if [ ! -f "$prefix/.done" ]; then
    src=$(fetch_source pugixml "$version")
    cmake_install "$(dirname "$src")" "$src" "$prefix" \
        "${small_build_options[@]}" \
        -DBUILD_SHARED_LIBS=OFF -DPUGIXML_BUILD_TESTS=OFF \
        -DPUGIXML_NO_STL=ON -DPUGIXML_NO_XPATH=ON
    finish_dep "$prefix" pugixml "$version"
fi
echo "$prefix"
