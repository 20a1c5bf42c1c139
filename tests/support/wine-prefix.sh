#!/usr/bin/env bash
# Wine prefixes for the tests: one template per Windows bitness, built once per
# build tree and copied for every test that needs a machine of its own.
#   wine-prefix.sh template ARCH          -> prints the template prefix path
#   wine-prefix.sh fresh NAME ARCH        -> new copy of the template, prints its path
#   wine-prefix.sh shared NAME ARCH       -> a copy made once and then reused
# ARCH is win64 (64-bit Windows running our 32-bit programs under WoW64) or win32.
set -euo pipefail

: "${KESTRANO_WINE_ROOT:?KESTRANO_WINE_ROOT must name the folder that holds the test prefixes}"
wine_loader=${KESTRANO_WINE:-wine}
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono/Gecko prompts, no desktop menu entries.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree=d;mshtml=d;winemenubuilder.exe=d}

# A template is made again when this script, which decides its content, changes.
template_stamp=$(md5sum "$0" | cut -d' ' -f1)

make_template() {
    local arch=$1 dir="$KESTRANO_WINE_ROOT/template-$1"
    mkdir -p "$KESTRANO_WINE_ROOT"
    (
        flock 9
        if [ "$(cat "$dir/.ready" 2>/dev/null)" != "$template_stamp" ]; then
            WINEPREFIX="$dir" wineserver -k >/dev/null 2>&1 || true
            rm -rf "$dir"
            WINEPREFIX="$dir" WINEARCH="$arch" "$wine_loader" wineboot -i >"$KESTRANO_WINE_ROOT/template-$arch.log" 2>&1
            # As on a stock Windows: User Account Control on.
            WINEPREFIX="$dir" "$wine_loader" reg add 'HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Policies\System' \
                /v EnableLUA /t REG_DWORD /d 1 /f >>"$KESTRANO_WINE_ROOT/template-$arch.log" 2>&1
            # The skins ask for the face "微软雅黑" (Microsoft YaHei), and in a
            # Chinese locale Wine draws message boxes and dialogs with SimSun
            # (宋体), the dialog face of a Chinese Windows: all are drawn with
            # WenQuanYi Micro Hei from Debian, so Chinese text shows glyphs.
            # The test display has no window manager: Wine manages the windows
            # itself instead of waiting for one (2 s for every hidden window).
            local fonts="$KESTRANO_WINE_ROOT/settings-$arch.reg"
            { printf '\xff\xfe'
              printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n"微软雅黑"="WenQuanYi Micro Hei"\r\n"Microsoft YaHei"="WenQuanYi Micro Hei"\r\n"SimSun"="WenQuanYi Micro Hei"\r\n"宋体"="WenQuanYi Micro Hei"\r\n"NSimSun"="WenQuanYi Micro Hei"\r\n"新宋体"="WenQuanYi Micro Hei"\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]\r\n"Managed"="N"\r\n' |
                  iconv -f UTF-8 -t UTF-16LE; } >"$fonts"
            WINEPREFIX="$dir" "$wine_loader" regedit /S "$fonts" >>"$KESTRANO_WINE_ROOT/template-$arch.log" 2>&1
            WINEPREFIX="$dir" wineserver -w
            # Wine links the user's shell folders (Desktop, Documents, ...) to the
            # host's home folder, which every prefix would then share: a shortcut
            # one test puts on its desktop would show up on all the others'.
            # Each prefix gets folders of its own.
            local folder
            for folder in "$dir"/drive_c/users/*/*; do
                if [ -L "$folder" ]; then rm "$folder" && mkdir "$folder"; fi
            done
            echo "$template_stamp" >"$dir/.ready"
        fi
    ) 9>"$KESTRANO_WINE_ROOT/.template-$arch.lock"
    echo "$dir"
}

copy_template() {
    local template=$1 dir=$2
    if [ -d "$dir" ]; then
        WINEPREFIX="$dir" wineserver -k >/dev/null 2>&1 || true
        rm -rf "$dir"
    fi
    mkdir -p "$(dirname "$dir")"
    cp -a "$template" "$dir"
    rm -f "$dir/.ready"
}

cmd=${1:?command}
case "$cmd" in
    template)
        make_template "${2:?arch}"
        ;;
    fresh)
        name=${2:?name}; arch=${3:?arch}
        template=$(make_template "$arch")
        copy_template "$template" "$KESTRANO_WINE_ROOT/$name"
        echo "$KESTRANO_WINE_ROOT/$name"
        ;;
    shared)
        name=${2:?name}; arch=${3:?arch}
        template=$(make_template "$arch")
        dir="$KESTRANO_WINE_ROOT/$name"
        (
            flock 9
            if [ "$(cat "$dir/.copied-from" 2>/dev/null)" != "$template_stamp" ]; then
                copy_template "$template" "$dir"
                echo "$template_stamp" >"$dir/.copied-from"
            fi
        ) 9>"$KESTRANO_WINE_ROOT/.$name.lock"
        echo "$dir"
        ;;
    *)
        echo "unknown command $cmd" >&2; exit 2 ;;
esac
