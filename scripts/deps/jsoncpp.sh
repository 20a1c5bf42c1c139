#!/usr/bin/env bash
# JsonCpp from Debian's libjsoncpp source package, as a static library with its
# CMake package (find_package(jsoncpp CONFIG), targets jsoncpp_static and
# JsonCpp::JsonCpp).
source "$(dirname "$0")/common.sh"
version=$(source_version libjsoncpp)
[ -n "$version" ] || { echo "no Debian source package libjsoncpp" >&2; exit 1; }
prefix=$(dep_prefix jsoncpp "$version")
if [ ! -f "$prefix/.done" ]; then
    src=$(fetch_source libjsoncpp "$version")
    work=$(dirname "$src"); build="$work/build"; log="$work/build.log"
    rm -rf "$prefix"
    cd "$work"
    {
        cmake -S "$src" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
            -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
            -DBUILD_SHARED_LIBS=OFF -DBUILD_STATIC_LIBS=ON -DBUILD_OBJECT_LIBS=OFF \
            -DJSONCPP_WITH_TESTS=OFF -DJSONCPP_WITH_POST_BUILD_UNITTEST=OFF \
            -DJSONCPP_WITH_EXAMPLE=OFF -DJSONCPP_WITH_CMAKE_PACKAGE=ON &&
        cmake --build "$build" -j"$jobs" &&
        cmake --install "$build"
    } >"$log" 2>&1 || { tail -n 100 "$log" >&2; exit 1; }
    finish_dep "$prefix" libjsoncpp "$version"
fi
echo "$prefix"
