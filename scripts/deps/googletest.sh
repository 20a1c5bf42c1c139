#!/usr/bin/env bash
# googletest and googlemock from Debian's googletest sources in /usr/src.
source "$(dirname "$0")/common.sh"
version=$(dpkg-query -W -f='${Version}' googletest)
prefix=$(dep_prefix googletest "$version")
if [ ! -f "$prefix/.done" ]; then
    cmake_install "$KESTRANO_DEPS_DIR/work/$arch/googletest-$version" /usr/src/googletest "$prefix" \
        -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
    finish_dep "$prefix" googletest "$version"
fi
echo "$prefix"
