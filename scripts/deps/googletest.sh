#!/usr/bin/env bash
# googletest and googlemock from Debian's googletest sources in /usr/src.
source "$(dirname "$0")/common.sh"
version=$(dpkg-query -W -f='${Version}' googletest)
prefix=$(dep_prefix googletest "$version")
if [ ! -f "$prefix/.done" ]; then
    build="$KESTRANO_DEPS_DIR/work/$arch/googletest-$version"
    rm -rf "$build" "$prefix"; mkdir -p "$(dirname "$build")"
    cmake -S /usr/src/googletest -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON >"$build.log" 2>&1 || { cat "$build.log" >&2; exit 1; }
    cmake --build "$build" -j"$jobs" >>"$build.log" 2>&1 || { tail -50 "$build.log" >&2; exit 1; }
    cmake --install "$build" >>"$build.log" 2>&1
    rm -f "$build.log"
    finish_dep "$prefix" googletest "$version"
fi
echo "$prefix"
