#!/usr/bin/env bash
# JsonCpp from Debian's libjsoncpp source package, as a static library with its
# CMake package (find_package(jsoncpp CONFIG), targets jsoncpp_static and
# JsonCpp::JsonCpp).
source "$(dirname "$0")/common.sh"
version=$(required_source_version libjsoncpp)
prefix=$(dep_prefix jsoncpp "$version-small-checked")
if [ ! -f "$prefix/.done" ]; then
    src=$(fetch_source libjsoncpp "$version")
    cmake_install "$(dirname "$src")" "$src" "$prefix" \
        "${small_build_options[@]}" \
        -DBUILD_SHARED_LIBS=OFF -DBUILD_STATIC_LIBS=ON -DBUILD_OBJECT_LIBS=OFF \
        -DJSONCPP_WITH_TESTS=OFF -DJSONCPP_WITH_POST_BUILD_UNITTEST=OFF \
        -DJSONCPP_WITH_EXAMPLE=OFF -DJSONCPP_WITH_CMAKE_PACKAGE=ON
    finish_dep "$prefix" libjsoncpp "$version"
fi
echo "$prefix"
