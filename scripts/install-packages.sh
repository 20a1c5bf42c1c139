#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (i386 for 32-bit Wine,
# and the bookworm source entries for the dependencies' source packages).
set -euo pipefail

packages=(
    cmake make ninja-build pkg-config dpkg-dev python3 xz-utils
    g++-mingw-w64-i686 g++-mingw-w64-x86-64 mingw-w64-tools
    wine wine32:i386 wine64 xvfb x11-utils
    protobuf-compiler 7zip googletest locales osslsigncode openssl
    fonts-wqy-microhei fonts-dejavu-core python3-cairo xdotool imagemagick
)

sources=/etc/apt/sources.list.d/kestrano-src.sources
need_update=0
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
    need_update=1
fi
if [ ! -f "$sources" ]; then
    cat >"$sources" <<'SRC'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
    need_update=1
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ] || [ $need_update = 1 ]; then
    apt-get update -qq
fi
if [ ${#missing[@]} -gt 0 ]; then
    echo "installing: ${missing[*]}"
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# The tests run Wine under English and Chinese locales; Wine names files in
# the locale's character set, so both must exist as UTF-8 locales.
locales=(en_US.UTF-8 zh_CN.UTF-8)
missing_locales=()
for l in "${locales[@]}"; do
    locale -a 2>/dev/null | grep -qix "${l/UTF-8/utf8}" || missing_locales+=("$l")
done
if [ ${#missing_locales[@]} -gt 0 ]; then
    for l in "${missing_locales[@]}"; do
        grep -qx "$l UTF-8" /etc/locale.gen 2>/dev/null || echo "$l UTF-8" >>/etc/locale.gen
    done
    locale-gen >/dev/null
fi
