#!/usr/bin/env bash
# jansson, the C library for JSON, from Debian's jansson source package, as a
# static library with its CMake package (find_package(jansson CONFIG),
# target jansson::jansson).
source "$(dirname "$0")/common.sh"
version=$(source_version jansson)
[ -n "$version" ] || { echo "no Debian source package jansson" >&2; exit 1; }
prefix=$(dep_prefix jansson "$version")
if [ ! -f "$prefix/.done" ]; then
    src=$(fetch_source jansson "$version")
    work=$(dirname "$src"); build="$work/build"; log="$work/build.log"
    rm -rf "$prefix"
    cd "$work"
    # The CMake folder is given typed: jansson declares it a PATH, and CMake
    # turns an untyped relative PATH from the command line into an absolute
    # one under the current folder.
    {
        cmake -S "$src" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
            -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
            -DJANSSON_BUILD_SHARED_LIBS=OFF -DJANSSON_BUILD_DOCS=OFF \
            -DJANSSON_EXAMPLES=OFF -DJANSSON_WITHOUT_TESTS=ON \
            -DJANSSON_INSTALL_CMAKE_DIR:STRING=lib/cmake/jansson &&
        cmake --build "$build" -j"$jobs" &&
        cmake --install "$build"
    } >"$log" 2>&1 || { tail -n 100 "$log" >&2; exit 1; }
    finish_dep "$prefix" jansson "$version"
fi
echo "$prefix"
