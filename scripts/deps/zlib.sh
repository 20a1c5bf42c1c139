#!/usr/bin/env bash
# zlib and minizip's zip reader (contrib/minizip: unzip and its I/O layer),
# from Debian's zlib source package, as the static libraries libz.a and
# libminizip.a with headers in include/ and include/minizip/. The window
# toolkit reads its skin zip with them.
source "$(dirname "$0")/common.sh"
version=$(required_source_version zlib)
# The prefix drops the epoch ("1:"): a colon in a path confuses search-path lists.
prefix=$(dep_prefix zlib "${version#*:}-checked")
if [ ! -f "$prefix/.done" ]; then
    src=$(fetch_source zlib "$version")
    rm -rf "$prefix"; mkdir -p "$prefix/lib" "$prefix/include/minizip"
    objdir="$src/obj-$arch"; mkdir -p "$objdir/z" "$objdir/minizip"
    zlib_sources=(adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback
                  inffast inflate inftrees trees uncompr zutil)
    objects=()
    for name in "${zlib_sources[@]}"; do
        "$triplet-gcc-posix" -O2 $checked_flags -c "$src/$name.c" -o "$objdir/z/$name.o"
        objects+=("$objdir/z/$name.o")
    done
    "$triplet-ar" rcs "$prefix/lib/libz.a" "${objects[@]}"
    cp "$src/zlib.h" "$src/zconf.h" "$prefix/include/"
    objects=()
    for name in unzip ioapi; do
        "$triplet-gcc-posix" -O2 $checked_flags -I"$src" -c "$src/contrib/minizip/$name.c" -o "$objdir/minizip/$name.o"
        objects+=("$objdir/minizip/$name.o")
    done
    "$triplet-ar" rcs "$prefix/lib/libminizip.a" "${objects[@]}"
    cp "$src/contrib/minizip/unzip.h" "$src/contrib/minizip/ioapi.h" "$prefix/include/minizip/"
    finish_dep "$prefix" zlib "$version"
fi
echo "$prefix"
