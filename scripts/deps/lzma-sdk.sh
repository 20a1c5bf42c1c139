#!/usr/bin/env bash
# The LZMA SDK's 7z decoder in C, from the C/ folder of Debian's 7zip source
# package, as the static library lib7zdec.a with its headers in include/lzma-sdk.
source "$(dirname "$0")/common.sh"
version=$(required_source_version 7zip)
prefix=$(dep_prefix lzma-sdk "$version-checked")
if [ ! -f "$prefix/.done" ]; then
    src=$(fetch_source 7zip "$version")
    rm -rf "$prefix"; mkdir -p "$prefix/lib" "$prefix/include/lzma-sdk"
    objdir="$src/obj-$arch"; mkdir -p "$objdir"
    decoder_sources=(7zAlloc 7zArcIn 7zBuf 7zBuf2 7zCrc 7zCrcOpt 7zDec 7zFile 7zStream
                     Bcj2 Bra Bra86 BraIA64 CpuArch Delta Lzma2Dec LzmaDec Ppmd7 Ppmd7Dec)
    objects=()
    for name in "${decoder_sources[@]}"; do
        "$triplet-gcc-posix" -O2 $checked_flags -DZ7_PPMD_SUPPORT -DZ7_EXTRACT_ONLY -DUNICODE -D_UNICODE \
            -c "$src/C/$name.c" -o "$objdir/$name.o"
        objects+=("$objdir/$name.o")
    done
    "$triplet-ar" rcs "$prefix/lib/lib7zdec.a" "${objects[@]}"
    cp "$src"/C/*.h "$prefix/include/lzma-sdk/"
    finish_dep "$prefix" 7zip "$version"
fi
echo "$prefix"
