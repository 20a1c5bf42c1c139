#!/usr/bin/env bash
# libcurl from Debian's curl source package, as a static library with Windows'
# own TLS (Schannel) and nothing else beyond the system libraries; HTTP and
# HTTPS only, no curl program. CMake package: find_package(CURL CONFIG), target
# CURL::libcurl (it brings CURL_STATICLIB and the Windows system libraries).
source "$(dirname "$0")/common.sh"
version=$(required_source_version curl)
prefix=$(dep_prefix curl "$version-small-checked")
if [ ! -f "$prefix/.done" ]; then
    src=$(fetch_source curl "$version")
    # Configure checks that cannot succeed for Windows (headers and functions
    # of POSIX, Linux or macOS only) are seeded as absent, which skips about a
    # third of the slow configure tests; the resulting curl_config.h is the
    # same as with every check run.
    absent=(HAVE_SYS_FILIO_H HAVE_SYS_IOCTL_H HAVE_SYS_RESOURCE_H HAVE_SYS_UN_H
            HAVE_SYS_XATTR_H HAVE_ARPA_TFTP_H HAVE_IFADDRS_H HAVE_NETINET_TCP_H
            HAVE_LINUX_TCP_H HAVE_POLL_H HAVE_STROPTS_H HAVE_SYS_UTSNAME_H
            HAVE_FCHMOD HAVE_SOCKETPAIR HAVE_SENDMSG HAVE_ALARM HAVE_GETPPID
            HAVE_UTIMES HAVE_GETPWUID_R HAVE_STRERROR_R HAVE_SIGINTERRUPT HAVE_PIPE
            HAVE_GETRLIMIT HAVE_SETRLIMIT HAVE_MACH_ABSOLUTE_TIME HAVE_FSETXATTR
            HAVE_GLIBC_STRERROR_R HAVE_POSIX_STRERROR_R HAVE_FCNTL_O_NONBLOCK
            HAVE_IOCTL_FIONBIO HAVE_IOCTL_SIOCGIFADDR HAVE_SETSOCKOPT_SO_NONBLOCK
            HAVE_IOCTLSOCKET_CAMEL HAVE_IOCTLSOCKET_CAMEL_FIONBIO
            HAVE_BUILTIN_AVAILABLE HAVE_MSG_NOSIGNAL)
    seeds=(); for name in "${absent[@]}"; do seeds+=("-D$name=0"); done
    # CURL_CA_BUNDLE/CURL_CA_PATH=none: otherwise the build host's certificate
    # paths get compiled in, and Schannel would then use them in place of the
    # Windows certificate store.
    cmake_install "$(dirname "$src")" "$src" "$prefix" \
        "${small_build_options[@]}" \
        -DBUILD_SHARED_LIBS=OFF -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF \
        -DPICKY_COMPILER=OFF -DENABLE_MANUAL=OFF -DHTTP_ONLY=ON \
        -DCURL_ENABLE_SSL=ON -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF \
        -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none \
        -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBSSH=OFF -DCURL_USE_GSSAPI=OFF \
        -DCURL_ZLIB=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF \
        -DUSE_LIBIDN2=OFF -DUSE_WIN32_IDN=OFF -DCURL_USE_LIBPSL=OFF \
        -DUSE_NGHTTP2=OFF -DENABLE_ARES=OFF \
        -DCURL_DISABLE_LDAP=ON -DCURL_DISABLE_LDAPS=ON "${seeds[@]}"
    finish_dep "$prefix" curl "$version"
fi
echo "$prefix"
