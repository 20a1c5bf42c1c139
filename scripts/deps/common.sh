# Shared helpers of the dependency builders (sourced, not run).
# Every dependency is built once per architecture and version into its own prefix
#   $KESTRANO_DEPS_DIR/<arch>-w64-mingw32/<name>-<version>/
# and marked finished with a .done file; a later run reuses it.
set -euo pipefail

: "${KESTRANO_DEPS_DIR:?}"
deps_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo_root=$(cd "$deps_here/../.." && pwd)
arch=${KESTRANO_DEPS_ARCH:?}
triplet=$arch-w64-mingw32
toolchain="$repo_root/cmake/mingw-$arch.cmake"
jobs=$(nproc)

# Version of a Debian source package as the archive lists it, e.g. 3.21.12-3.
source_version() {
    apt-cache showsrc --only-source "$1" 2>/dev/null | awk '/^Version:/ {print $2; exit}'
}

# Prefix folder for a dependency at a version.
dep_prefix() {
    echo "$KESTRANO_DEPS_DIR/$triplet/$1-$2"
}

# The libraries linked into the shipped programs carry the same run-time
# checks as our own code (cmake/Hardening.cmake): stack canaries and
# string.h's checked copies; the programs' link brings the checks' functions
# (libssp, statically). The prefixes of libraries built with them end in
# "-checked".
checked_flags="-fstack-protector-strong -D_FORTIFY_SOURCE=2"

# The libraries linked into the shipped programs whose speed does not matter
# (usage reports, skins) are built for size: optimised for size, and every
# function and datum in a section of its own, so that the programs' linker
# (--gc-sections) leaves out what they never call. Their prefixes carry the
# suffix "-small" after the version, apart from those built before.
small_build_options=(
    "-DCMAKE_C_FLAGS_RELEASE=-Os -DNDEBUG -ffunction-sections -fdata-sections $checked_flags"
    "-DCMAKE_CXX_FLAGS_RELEASE=-Os -DNDEBUG -ffunction-sections -fdata-sections $checked_flags")

# Unpacks a Debian source package into a fresh work folder and prints the
# source tree's path.
fetch_source() {
    local pkg=$1 version=$2 work
    work="$KESTRANO_DEPS_DIR/work/$arch/$pkg-$version"
    rm -rf "$work"; mkdir -p "$work"
    (cd "$work" && apt-get source -qq "$pkg=$version" >/dev/null 2>"$work/fetch.log") || {
        cat "$work/fetch.log" >&2; return 1; }
    find "$work" -mindepth 1 -maxdepth 1 -type d | head -n 1
}

# The version of a dependency's Debian source package; stops the script when
# the archive does not list it.
required_source_version() {
    local version
    version=$(source_version "$1")
    [ -n "$version" ] || { echo "no Debian source package $1" >&2; exit 1; }
    echo "$version"
}

# Configures, builds and installs a CMake project for Windows into a prefix:
#   cmake_install WORK_FOLDER SOURCE_FOLDER PREFIX [-DOPTION=VALUE ...]
# The build tree and its log go into the work folder (commands run from there,
# so a stray relative path cannot reach the repository); the log's tail is
# shown when a step fails.
cmake_install() {
    local work=$1 src=$2 prefix=$3
    shift 3
    local log="$work/build.log"
    rm -rf "$prefix" "$work/build"
    mkdir -p "$work"
    (
        cd "$work" &&
        cmake -S "$src" -B "$work/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
            -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" "$@" &&
        cmake --build "$work/build" -j"$jobs" &&
        cmake --install "$work/build"
    ) >"$log" 2>&1 || { tail -n 100 "$log" >&2; return 1; }
}

# Marks a prefix finished and drops the work folder.
finish_dep() {
    local prefix=$1 pkg=$2 version=$3
    touch "$prefix/.done"
    rm -rf "$KESTRANO_DEPS_DIR/work/$arch/$pkg-$version"
}
