#!/usr/bin/env bash
# Runs one Windows test program under Wine for CTest.
#   wine-run.sh [--fresh NAME] [--arch win64|win32] [--lang LOCALE] [--dpi DPI] [--windows VERSION] [--ordinary-user]
#               [--report-peer [--peer-arg ARG]...] PROGRAM.exe [ARGS...]
# Without --fresh the program runs in the shared unit-test prefix; with it, in a
# new copy of the template prefix that is shut down and removed afterwards
# unless KESTRANO_KEEP_PREFIX=1.
# --dpi sets the display's DPI (LogPixels) of the fresh prefix before the program starts.
# --windows sets the Windows version the fresh prefix reports (Wine's names: vista, win7, win10).
# --ordinary-user (with --fresh): when this script runs as root, Wine runs as
# the ordinary user of support/test-user.sh, in prefixes of that user's own
# (Wine uses only a prefix its user owns), since root ignores file permissions
# such as the read-only attribute. When that user cannot read the program (a
# build tree below a private home folder), Wine runs as root without the
# rights to override file permissions instead.
# --report-peer starts report_peer.py (a recording HTTP server on 127.0.0.1,
# given each --peer-arg) before the program and stops it afterwards; the
# program finds it through KESTRANO_REPORT_HOST, KESTRANO_REPORT_PORT and
# KESTRANO_REPORT_RECORD (the Unix path of the peer's record file).
#
# Wine leaves helper processes (wineserver, services.exe) behind that inherit
# the caller's stdout and stderr, so the program's output goes to a file
# first: a CTest pipe would otherwise stay open until they exit.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)

fresh="" arch=win64 lang="" dpi="" windows_version="" report_peer="" peer_args=() ordinary_user=""
while [ $# -gt 0 ]; do
    case "$1" in
        --fresh) fresh=$2; shift 2 ;;
        --arch) arch=$2; shift 2 ;;
        --lang) lang=$2; shift 2 ;;
        --dpi) dpi=$2; shift 2 ;;
        --windows) windows_version=$2; shift 2 ;;
        --report-peer) report_peer=1; shift ;;
        --ordinary-user) ordinary_user=1; shift ;;
        --peer-arg) peer_args+=("$2"); shift 2 ;;
        *) break ;;
    esac
done
[ $# -ge 1 ] || { echo "usage: wine-run.sh [options] PROGRAM [ARGS]" >&2; exit 2; }
wine_loader=${KESTRANO_WINE:-wine}

# A 64-bit test build cannot run on 32-bit Windows: such tests are skipped.
if [ "$arch" = win32 ] && [ "${KESTRANO_TARGET_ARCH:-i686}" = x86_64 ]; then
    echo "skipped: 32-bit Windows prefixes need the 32-bit build, which this host cannot run"
    exit 77
fi

export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree=d;mshtml=d;winemenubuilder.exe=d}
# Every test runs under a known locale: the UI language and the ANSI code page follow it.
lang=${lang:-en_US.UTF-8}
export LANG="$lang" LC_ALL="$lang"

# How Wine is run: as it is, as the ordinary user, or as root without the
# rights that let root write whatever it likes.
runner=()
if [ -n "$ordinary_user" ] && [ -n "$fresh" ] && [ "$(id -u)" = 0 ]; then
    user=$("$here/test-user.sh") || exit 1
    if runuser -u "$user" -- test -r "$1"; then
        user_root="$KESTRANO_WINE_ROOT/user-$user"
        mkdir -p "$user_root" && chown "$user:" "$user_root" || exit 1
        export KESTRANO_WINE_ROOT="$user_root"
        runner=(runuser -u "$user" --)
    else
        echo "note: $user cannot read $1; running as root without the rights to override file permissions"
        runner=(setpriv --bounding-set=-dac_override,-dac_read_search,-fowner,-linux_immutable --)
    fi
fi
as_runner() { ${runner[@]+"${runner[@]}"} "$@"; }

if [ -n "$fresh" ]; then
    prefix=$(as_runner "$here/wine-prefix.sh" fresh "e2e/$fresh-$arch" "$arch") || exit 1
else
    prefix=$("$here/wine-prefix.sh" shared "unit-$arch" "$arch") || exit 1
fi
export WINEPREFIX="$prefix"
export KESTRANO_TEST_PREFIX="$prefix" KESTRANO_TEST_WINDOWS="$arch"

if [ -n "$dpi" ]; then
    [ -n "$fresh" ] || { echo "--dpi needs --fresh: the shared prefix stays at 96 DPI" >&2; exit 2; }
    as_runner "$wine_loader" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
    as_runner wineserver -w
fi
if [ -n "$windows_version" ]; then
    [ -n "$fresh" ] || { echo "--windows needs --fresh: the shared prefix keeps its version" >&2; exit 2; }
    as_runner "$wine_loader" reg add 'HKCU\Software\Wine' /v Version /t REG_SZ /d "$windows_version" /f >/dev/null 2>&1
    as_runner wineserver -w
fi

# A persistent server spares every run the start-up of the prefix's services;
# it goes away by itself a minute after the last program has ended.
if [ -z "$fresh" ]; then
    wineserver -p60 </dev/null >/dev/null 2>&1 || true
fi

peer_pid="" peer_dir=""
stop_report_peer() {
    if [ -n "$peer_pid" ]; then
        kill "$peer_pid" 2>/dev/null
        wait "$peer_pid" 2>/dev/null
        peer_pid=""
    fi
    [ -z "$peer_dir" ] || rm -rf "$peer_dir"
    peer_dir=""
}
if [ -n "$report_peer" ]; then
    peer_dir=$(mktemp -d "${TMPDIR:-/tmp}/report-peer.XXXXXX")
    trap stop_report_peer EXIT
    python3 "$here/report_peer.py" --port-file "$peer_dir/port" --record "$peer_dir/requests.jsonl" \
        ${peer_args[@]+"${peer_args[@]}"} </dev/null >"$peer_dir/peer.log" 2>&1 &
    peer_pid=$!
    for _ in $(seq 100); do
        [ -s "$peer_dir/port" ] || ! kill -0 "$peer_pid" 2>/dev/null && break
        sleep 0.1
    done
    if [ ! -s "$peer_dir/port" ]; then
        echo "the report peer did not start:"; cat "$peer_dir/peer.log"
        exit 1
    fi
    export KESTRANO_REPORT_HOST=127.0.0.1 KESTRANO_REPORT_PORT=$(cat "$peer_dir/port")
    export KESTRANO_REPORT_RECORD="$peer_dir/requests.jsonl"
    # Requests to the peer go straight to it, whatever proxy the host uses.
    export no_proxy="127.0.0.1${no_proxy:+,$no_proxy}" NO_PROXY="127.0.0.1${NO_PROXY:+,$NO_PROXY}"
fi

out=$(mktemp "${TMPDIR:-/tmp}/wine-run.XXXXXX")
as_runner "$wine_loader" "$@" </dev/null >"$out" 2>&1
rc=$?
# A googletest program prints its first lines before any test acts. A failure
# with no output at all is Wine not getting the program started (seen about once
# in a few hundred runs on a busy machine, in a second), not a test's verdict:
# it is said so, and the program runs once more, on a new Wine server when its
# prefix is its own (the shared prefix's server also serves other tests).
case "$(basename "$1")" in *tests*.exe) test_program=1 ;; *) test_program="" ;; esac
if [ -n "$test_program" ] && [ "$rc" -ne 0 ] && [ ! -s "$out" ]; then
    echo "note: $(basename "$1") ended with $rc before printing anything; it runs once more"
    [ -z "$fresh" ] || as_runner wineserver -k >/dev/null 2>&1 || true
    as_runner "$wine_loader" "$@" </dev/null >"$out" 2>&1
    rc=$?
fi
cat "$out"
rm -f "$out"
if [ -n "$report_peer" ]; then
    [ "$rc" -eq 0 ] || { echo "--- report peer output:"; cat "$peer_dir/peer.log"; }
    stop_report_peer
fi

if [ -n "$fresh" ]; then
    as_runner wineserver -k >/dev/null 2>&1 || true
    [ "${KESTRANO_KEEP_PREFIX:-0}" = 1 ] || rm -rf "$prefix"
fi
exit $rc
