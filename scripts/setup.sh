#!/usr/bin/env bash
# Command one: installs the Debian packages, cross-builds the dependencies into a
# cache outside the work tree (reused when present) and builds the project.
#
#   scripts/setup.sh
#
# Build trees: build/i686 holds the shipped 32-bit programs. The tests run in
# the tree that scripts/test-arch.sh names: build/i686 where this host can run
# 32-bit Wine, else build/x86_64, a 64-bit build of the same sources.
# Settings: BUILD_ROOT (default build/), KESTRANO_DEPS_DIR (default
# ~/.cache/kestrano-deps), and any -D option given on the command line, which
# is passed on to CMake (for example -DKESTRANO_PAYLOAD_DIR=/path/to/client).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_root=${BUILD_ROOT:-$root/build}
export KESTRANO_DEPS_DIR=${KESTRANO_DEPS_DIR:-$HOME/.cache/kestrano-deps}

"$root/scripts/install-packages.sh"

test_arch=$("$root/scripts/test-arch.sh")
arches=(i686)
[ "$test_arch" = i686 ] || arches+=("$test_arch")

for arch in "${arches[@]}"; do
    tests=OFF shipped=()
    [ "$arch" = "$test_arch" ] && tests=ON
    # A test tree of another build also checks the shipped 32-bit programs'
    # files, which it cannot run.
    [ "$tests" = ON ] && [ "$arch" != i686 ] && shipped=(-DKESTRANO_SHIPPED_TREE="$build_root/i686")
    prefixes=$("$root/scripts/deps/build-all.sh" "$arch" "$tests")
    cmake -S "$root" -B "$build_root/$arch" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-$arch.cmake" \
        -DCMAKE_BUILD_TYPE=Release \
        -DKESTRANO_DEPS_PREFIXES="$prefixes" \
        -DKESTRANO_BUILD_TESTS=$tests "${shipped[@]}" \
        "$@" >/dev/null
    cmake --build "$build_root/$arch" -j"$(nproc)"
done
echo "$test_arch" >"$build_root/test-arch"
echo "built: ${arches[*]} (tests run in $build_root/$test_arch)"
