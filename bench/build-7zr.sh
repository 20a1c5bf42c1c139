#!/usr/bin/env bash
# Builds 7-Zip's own Windows console extractor, 7zr.exe, the benchmark's peer
# that pays the same Wine costs as the setup program, with mingw-w64 from the
# 7zip Debian source package (the one the LZMA SDK of the build comes from).
# The source is taken as scripts/deps takes it, with apt-get source, but only
# when its files already lie in the cache folder
#   $KESTRANO_DEPS_DIR/sources/7zip-VERSION/   (default ~/.cache/kestrano-deps)
# so the benchmark downloads nothing; without them the peer is left out.
#   bench/build-7zr.sh ARCH OUTPUT_FOLDER
# Exit 0 with OUTPUT_FOLDER/7zr.exe (and the compiler's runtime DLLs beside it
# when the program needs them), 3 when the source is not cached, 1 on failure.
set -euo pipefail
arch=${1:?i686 or x86_64}
out=${2:?output folder}
deps=${KESTRANO_DEPS_DIR:-$HOME/.cache/kestrano-deps}
version=$(apt-cache showsrc --only-source 7zip 2>/dev/null | awk '/^Version:/ {print $2; exit}')
[ -n "$version" ] || { echo "build-7zr: no 7zip source package listed" >&2; exit 3; }
cache=$deps/sources/7zip-$version
files=$(apt-get source --print-uris -qq "7zip=$version" 2>/dev/null | awk '{print $2}')
[ -n "$files" ] || { echo "build-7zr: apt lists no files of 7zip $version" >&2; exit 3; }
for file in $files; do
    [ -f "$cache/$file" ] || { echo "build-7zr: 7zip $version source not cached in $cache" >&2; exit 3; }
done

mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/build-7zr.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp $(printf "$cache/%s " $files) "$work/"
# Every file is there and checked against the archive's hashes: apt unpacks, it does not download.
(cd "$work" && apt-get source -qq "7zip=$version" >/dev/null 2>"$work/fetch.log") || { cat "$work/fetch.log" >&2; exit 1; }
src=$(find "$work" -mindepth 1 -maxdepth 1 -type d | head -n 1)
bundle=$src/CPP/7zip/Bundles/Alone7z
[ -f "$bundle/makefile.gcc" ] || { echo "build-7zr: no $bundle/makefile.gcc" >&2; exit 1; }
# 7-Zip's gcc makefile builds Windows programs with IS_MINGW; MSYSTEM makes
# it use POSIX shell commands, as on a mingw-w64 host.
(cd "$bundle" && MSYSTEM=MINGW make -f makefile.gcc -j"$(nproc)" IS_MINGW=1 \
    CROSS_COMPILE="$arch-w64-mingw32-" >"$work/build.log" 2>&1) || { tail -n 40 "$work/build.log" >&2; exit 1; }
program=$(find "$bundle" -name 7zr.exe | head -n 1)
[ -n "$program" ] || { echo "build-7zr: the build made no 7zr.exe" >&2; exit 1; }
cp "$program" "$out/7zr.exe"
# The compiler's runtime, when the program was not linked statically.
for dll in $("$arch-w64-mingw32-objdump" -p "$out/7zr.exe" | sed -n 's/^\tDLL Name: //p'); do
    found=$(find /usr/lib/gcc/"$arch"-w64-mingw32 /usr/"$arch"-w64-mingw32/lib -name "$dll" 2>/dev/null | head -n 1)
    if [ -n "$found" ]; then cp "$found" "$out/"; fi
done
echo "built $out/7zr.exe from 7zip $version"
