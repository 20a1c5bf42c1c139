#!/usr/bin/env bash
# Lays out a stand-in client folder of the shipped client's size and shape
# (about 222 MiB in 901 files and 235 folders, most of it 32-bit DLLs) from
# files every Debian machine with Wine has: Wine's 32-bit DLLs and programs
# and the text files of /usr/share/doc. The same machine always gives the same
# folder (files are taken in name order).
#   bench/make-client.sh OUTPUT_FOLDER
set -euo pipefail
out=${1:?output folder}
export LC_ALL=C
pe_dir=${KESTRANO_BENCH_PE_DIR:-/usr/lib/i386-linux-gnu/wine/i386-windows}
doc_dir=/usr/share/doc
version=1.27.0.786
pe_budget=$((195 << 20))   # bytes of programs and libraries
total_files=901
total_folders=235

[ -d "$pe_dir" ] || { echo "no 32-bit Wine libraries in $pe_dir (install wine32)" >&2; exit 1; }
rm -rf "$out"
mkdir -p "$out/$version"

pe_files=()
while IFS= read -r name; do pe_files+=("$name"); done < <(find "$pe_dir" -maxdepth 1 -type f \( -name '*.dll' -o -name '*.exe' \) -printf '%f\n' | sort)
cp "$pe_dir/${pe_files[0]}" "$out/Launch.exe"
cp "$pe_dir/${pe_files[1]}" "$out/uninst.exe"
files=2 bytes=0
for name in "${pe_files[@]:2}"; do
    [ "$bytes" -lt "$pe_budget" ] || break
    cp "$pe_dir/$name" "$out/$version/$name"
    bytes=$((bytes + $(stat -c %s "$pe_dir/$name")))
    files=$((files + 1))
done

# Text: one folder per documented package (compressed texts unpacked, every
# text cut at 256 KiB), until the file and folder counts are reached.
mkdir -p "$out/$version/doc"
folders=3   # the client folder, the version folder and doc
while IFS= read -r package; do
    [ "$files" -lt "$total_files" ] && [ "$folders" -lt "$total_folders" ] || break
    texts=()
    while IFS= read -r text; do texts+=("$text"); done < <(find "$doc_dir/$package" -maxdepth 1 -type f -printf '%f\n' | sort)
    [ "${#texts[@]}" -gt 0 ] || continue
    mkdir -p "$out/$version/doc/$package"
    folders=$((folders + 1))
    # Leave one file for each folder still to come.
    room=$((total_files - files - (total_folders - folders)))
    [ "$room" -ge 1 ] || room=1
    for text in "${texts[@]:0:$room}"; do
        case "$text" in
            *.gz) zcat "$doc_dir/$package/$text" 2>/dev/null | head -c 262144 >"$out/$version/doc/$package/${text%.gz}" || true ;;
            *) head -c 262144 "$doc_dir/$package/$text" >"$out/$version/doc/$package/$text" ;;
        esac
        files=$((files + 1))
    done
done < <(find "$doc_dir" -mindepth 1 -maxdepth 1 -type d -printf '%f\n' | sort)
echo "client folder $out: $files files in $folders folders, $(du -sb "$out" | cut -f1) bytes"
