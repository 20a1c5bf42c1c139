#!/usr/bin/env bash
# Builds 7-Zip's own Windows console extractor, 7zr.exe, the benchmark's peer
# that pays the same Wine costs as the setup program, with mingw-w64 from the
# 7zip Debian source package (the one the LZMA SDK of the build comes from).
# The source is fetched as scripts/deps fetches the libraries, with
# apt-get source, which checks every file against the archive's hashes.
#   bench/build-7zr.sh ARCH OUTPUT_FOLDER
# Exit 0 with OUTPUT_FOLDER/7zr.exe (linked statically: no runtime DLLs beside
# it), 3 when the source package cannot be had, 1 when the build fails.
set -euo pipefail
arch=${1:?i686 or x86_64}
out=${2:?output folder}
version=$(apt-cache showsrc --only-source 7zip 2>/dev/null | awk '/^Version:/ {print $2; exit}')
[ -n "$version" ] || { echo "build-7zr: no 7zip source package listed" >&2; exit 3; }

mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/build-7zr.XXXXXX")
trap 'rm -rf "$work"' EXIT
(cd "$work" && apt-get source -qq "7zip=$version" >/dev/null 2>"$work/fetch.log") || {
    cat "$work/fetch.log" >&2; exit 3; }
src=$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n 1)
bundle=$src/CPP/7zip/Bundles/Alone7z
[ -f "$bundle/makefile.gcc" ] || { echo "build-7zr: no $bundle/makefile.gcc" >&2; exit 1; }

# 7-Zip's gcc makefile builds Windows programs with IS_MINGW (statically
# linked); MSYSTEM makes it use POSIX shell commands, as on a mingw-w64 host.
triplet=$arch-w64-mingw32
wide=()
[ "$arch" = x86_64 ] && wide=(IS_X64=1)
(cd "$bundle" && MSYSTEM=MINGW make -f makefile.gcc -j"$(nproc)" IS_MINGW=1 "${wide[@]}" \
    CC="$triplet-gcc-posix" CXX="$triplet-g++-posix" RC="$triplet-windres" \
    >"$work/build.log" 2>&1) || { tail -n 40 "$work/build.log" >&2; exit 1; }
[ -f "$bundle/_o/7zr.exe" ] || { echo "build-7zr: the build made no 7zr.exe" >&2; exit 1; }
cp "$bundle/_o/7zr.exe" "$out/7zr.exe"
echo "built $out/7zr.exe from 7zip $version"
