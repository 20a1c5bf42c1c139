#!/usr/bin/env bash
# libcurl from Debian's curl source package, as a static library with Windows'
# own TLS (Schannel) and nothing else beyond the system libraries; HTTP and
# HTTPS only, no curl program. CMake package: find_package(CURL CONFIG), target
# CURL::libcurl (it brings CURL_STATICLIB and the Windows system libraries).
source "$(dirname "$0")/common.sh"
version=$(source_version curl)
[ -n "$version" ] || { echo "no Debian source package curl" >&2; exit 1; }
prefix=$(dep_prefix curl "$version")
if [ ! -f "$prefix/.done" ]; then
    src=$(fetch_source curl "$version")
    work=$(dirname "$src"); build="$work/build"; log="$work/build.log"
    rm -rf "$prefix"
    cd "$work"
    # CURL_CA_BUNDLE/CURL_CA_PATH=none: otherwise the build host's certificate
    # paths get compiled in, and Schannel would then use them in place of the
    # Windows certificate store.
    {
        cmake -S "$src" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
            -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
            -DBUILD_SHARED_LIBS=OFF -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF \
            -DENABLE_MANUAL=OFF -DHTTP_ONLY=ON \
            -DCURL_ENABLE_SSL=ON -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF \
            -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none \
            -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBSSH=OFF -DCURL_USE_GSSAPI=OFF \
            -DCURL_ZLIB=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF \
            -DUSE_LIBIDN2=OFF -DUSE_WIN32_IDN=OFF -DCURL_USE_LIBPSL=OFF \
            -DUSE_NGHTTP2=OFF -DENABLE_ARES=OFF \
            -DCURL_DISABLE_LDAP=ON -DCURL_DISABLE_LDAPS=ON &&
        cmake --build "$build" -j"$jobs" &&
        cmake --install "$build"
    } >"$log" 2>&1 || { tail -n 100 "$log" >&2; exit 1; }
    finish_dep "$prefix" curl "$version"
fi
echo "$prefix"
