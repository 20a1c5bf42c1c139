#!/usr/bin/env bash
# A signed release build, checked from the outside. Makes a throwaway
# certificate authority with a code-signing certificate (PKCS#12, random
# password) and a time-stamping server, builds the setup program signed in a
# build tree of its own, and checks:
# - the setup program, the "uninst.exe" in its payload and the folder picker
#   in its resources carry a valid SHA-256 signature of that authority, one
#   each; a changed byte in the program's code or in its payload fails the
#   verification;
# - the password is on no command line (osslsigncode reads it from a pipe or a
#   file that only its user can read, left nowhere after the build) and nowhere
#   in the build tree;
# - a rebuild with nothing changed leaves the signed programs alone; with a
#   time-stamping server set, all three are signed again, with a timestamp;
# - the signed setup program installs silently under Wine (the end-to-end
#   scenario of a fresh machine, against the payload of this build).
#   signed-build-test.sh SOURCE_DIR TOOLCHAIN_FILE DEPS_PREFIXES WORK_DIR WINE_RUN E2E_TESTS_EXE
# The build tree WORK_DIR/build is kept: a later run rebuilds only what changed.
# WORK_DIR/check keeps what the checks saw; the certificates are removed.
set -uo pipefail
source_dir=${1:?} toolchain=${2:?} prefixes=${3:?} work=${4:?} wine_run=${5:?} e2e_tests=${6:?}
here=$(cd "$(dirname "$0")" && pwd)
build="$work/build" keys="$work/keys" check="$work/check"
rm -rf "$keys" "$check"
mkdir -p "$keys" "$check/bin" && chmod 700 "$keys" || exit 1
tsa_pid=""
finish() {
    [ -z "$tsa_pid" ] || kill "$tsa_pid" 2>/dev/null
    rm -rf "$keys"
}
trap finish EXIT

fail=0
failed() { echo "FAIL: $*"; fail=1; }
stop() { echo "FAIL: $*"; exit 1; }

# --- Certificates: the authority, the signer (in a PKCS#12 file) and the time-stamping server.
openssl_quiet() { openssl "$@" >>"$check/openssl.log" 2>&1 || stop "openssl $1: $(tail -3 "$check/openssl.log")"; }
openssl_quiet req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Kestrano Test Authority" \
    -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign \
    -keyout "$keys/ca.key" -out "$keys/ca.pem"
issue() {  # issue NAME SUBJECT EXTENDED_KEY_USAGE
    printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=%s\n' "$3" >"$keys/$1.ext"
    openssl_quiet req -newkey rsa:2048 -nodes -subj "$2" -keyout "$keys/$1.key" -out "$keys/$1.csr"
    openssl_quiet x509 -req -days 2 -in "$keys/$1.csr" -CA "$keys/ca.pem" -CAkey "$keys/ca.key" \
        -set_serial "0x$(openssl rand -hex 8)" -extfile "$keys/$1.ext" -out "$keys/$1.pem"
}
issue signer "/CN=Kestrano Test Signer/O=Kestrano Inc." codeSigning
issue tsa "/CN=Kestrano Test Time Stamping" critical,timeStamping
password=$(openssl rand -hex 16)
openssl_quiet pkcs12 -export -inkey "$keys/signer.key" -in "$keys/signer.pem" -certfile "$keys/ca.pem" \
    -out "$keys/signer.p12" -passout "file:"<(printf '%s' "$password")

# --- osslsigncode as the build runs it, recorded: its arguments, and the kind,
# permissions and owner of what it reads the password from.
real_signer=$(command -v osslsigncode) || stop "osslsigncode is not installed"
cat >"$check/bin/osslsigncode" <<WRAPPER
#!/usr/bin/env bash
printf '%s\n' "\$*" >>"$check/signer-arguments"
previous=""
for argument in "\$@"; do
    if [ "\$previous" = -readpass ]; then
        stat -L -c '%F %a %U' "\$argument" >>"$check/password-sources"
        [ -f "\$argument" ] && echo "\$argument" >>"$check/password-files"
    fi
    previous=\$argument
done
exec "$real_signer" "\$@"
WRAPPER
chmod +x "$check/bin/osslsigncode"

configure() {  # configure TIMESTAMP_URL
    cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DKESTRANO_DEPS_PREFIXES="$prefixes" -DKESTRANO_BUILD_TESTS=OFF \
        -DKESTRANO_SIGN_PKCS12="$keys/signer.p12" -DKESTRANO_SIGN_TIMESTAMP_URL="$1" >"$check/configure.log" 2>&1 ||
        { cat "$check/configure.log"; stop "the signed build tree does not configure"; }
}
build() {  # build LOG_NAME
    KESTRANO_SIGN_PASSWORD=$password PATH="$check/bin:$PATH" \
        cmake --build "$build" -j"$(nproc)" --target KestranoSetup_shipped >"$check/build-$1.log" 2>&1 ||
        { tail -40 "$check/build-$1.log"; stop "the signed build fails ($1)"; }
}

setup="$build/setup/KestranoSetup.exe"
uninstaller="$build/uninstall/KestranoUninstall.exe"
picker="$build/setup/picker/KestranoFolderPicker.exe"

# verify FILE NAME [MORE_EXPECTED_LINE]: a valid SHA-256 signature of the authority, only one.
verify() {
    local out="$check/verify-$2.txt"
    if ! osslsigncode verify -CAfile "$keys/ca.pem" -TSA-CAfile "$keys/ca.pem" -in "$1" >"$out" 2>&1; then
        failed "$2 carries no valid signature of the test authority:"; cat "$out"; return
    fi
    for line in "Message digest algorithm  : SHA256" "Number of verified signatures: 1" ${3:+"$3"}; do
        grep -qF "$line" "$out" || { failed "$2: no line \"$line\" in its verification:"; cat "$out"; }
    done
}
# The payload resource of a setup program, and the "uninst.exe" in it, into a folder.
unpack_payload() {  # unpack_payload SETUP DIR
    rm -rf "$2" && mkdir -p "$2"
    7zz e -tPE "$1" .rsrc/2052/ACTIVE7Z/132 -o"$2" -bso0 -bsp0 -y && mv "$2/132" "$2/Active.7z" &&
        7zz e "$2/Active.7z" uninst.exe -o"$2" -bso0 -bsp0 -y
}
# The folder picker resource of a setup program, into a file.
unpack_picker() {  # unpack_picker SETUP DIR
    rm -rf "$2" && mkdir -p "$2"
    7zz e -tPE "$1" .rsrc/0/FOLDERPICKER/136 -o"$2" -bso0 -bsp0 -y && mv "$2/136" "$2/KestranoFolderPicker.exe"
}
sums() { sha256sum "$setup" "$uninstaller" "$picker"; }

# --- A signed build without a timestamp.
configure ""
build first
verify "$setup" setup
unpack_payload "$setup" "$check/payload" || stop "no payload with uninst.exe in the signed setup program"
verify "$check/payload/uninst.exe" payload-uninst
cmp -s "$check/payload/uninst.exe" "$uninstaller" || failed "the payload's uninst.exe is not the signed uninstaller"
unpack_picker "$setup" "$check/picker" || stop "no folder picker in the signed setup program"
verify "$check/picker/KestranoFolderPicker.exe" picker
cmp -s "$check/picker/KestranoFolderPicker.exe" "$picker" || failed "the setup program's folder picker is not the signed one"

# A changed byte fails the verification: in the program's first section (its
# code) and in the payload.
python3 - "$setup" "$check/payload/Active.7z" "$check" <<'PYTHON' || stop "could not make the changed copies"
import struct, sys
program = bytearray(open(sys.argv[1], "rb").read())
payload = open(sys.argv[2], "rb").read()
header = struct.unpack_from("<I", program, 0x3C)[0]
optional_size = struct.unpack_from("<H", program, header + 20)[0]
first_section = struct.unpack_from("<I", program, header + 24 + optional_size + 20)[0]
payload_start = program.find(payload)
assert payload_start > 0
places = {"code": first_section + 0x100, "payload": payload_start + len(payload) // 2}
for name, offset in places.items():
    changed = bytearray(program)
    changed[offset] ^= 0x5A
    open(f"{sys.argv[3]}/changed-{name}.exe", "wb").write(changed)
PYTHON
for place in code payload; do
    if osslsigncode verify -CAfile "$keys/ca.pem" -in "$check/changed-$place.exe" >"$check/verify-changed-$place.txt" 2>&1; then
        failed "a setup program with a changed byte in its $place passes the verification"
    fi
done

# A rebuild with nothing changed signs nothing again.
before=$(sums)
build unchanged
grep -q "no work to do" "$check/build-unchanged.log" || { failed "a rebuild with nothing changed does work:"; cat "$check/build-unchanged.log"; }
[ "$(sums)" = "$before" ] || failed "a rebuild with nothing changed alters the signed programs"

# --- With a time-stamping server: all three programs signed again, with a timestamp.
tsa_dir="$check/tsa"
python3 "$here/timestamp_authority.py" --cert "$keys/tsa.pem" --key "$keys/tsa.key" --work "$tsa_dir" \
    --port-file "$check/tsa-port" >"$check/tsa.log" 2>&1 &
tsa_pid=$!
for _ in $(seq 100); do [ -s "$check/tsa-port" ] || ! kill -0 "$tsa_pid" 2>/dev/null && break; sleep 0.1; done
[ -s "$check/tsa-port" ] || { cat "$check/tsa.log"; stop "the time-stamping server did not start"; }
export no_proxy="127.0.0.1${no_proxy:+,$no_proxy}" NO_PROXY="127.0.0.1${NO_PROXY:+,$NO_PROXY}"
configure "http://127.0.0.1:$(cat "$check/tsa-port")"
build timestamped
verify "$setup" setup-timestamped "Timestamp Server Signature verification: ok"
unpack_payload "$setup" "$check/payload-timestamped" || stop "no payload with uninst.exe in the timestamped setup program"
verify "$check/payload-timestamped/uninst.exe" payload-uninst-timestamped "Timestamp Server Signature verification: ok"
unpack_picker "$setup" "$check/picker-timestamped" || stop "no folder picker in the timestamped setup program"
verify "$check/picker-timestamped/KestranoFolderPicker.exe" picker-timestamped "Timestamp Server Signature verification: ok"

# --- The password: on no command line, readable by its user only, in no file after the build, nowhere in the tree.
[ "$(wc -l <"$check/signer-arguments")" = 6 ] || { failed "not six signings (two builds, three programs):"; cat "$check/signer-arguments"; }
grep -qF -- "$password" "$check/signer-arguments" && failed "the password is on osslsigncode's command line"
[ -s "$check/password-sources" ] || failed "osslsigncode is given no password to read"
while read -r source; do
    [[ "$source" =~ \ 600\ $(id -un)$ ]] || failed "the password is readable by others: $source"
done <"$check/password-sources"
while read -r file; do
    [ ! -e "$file" ] || failed "the password file $file is left behind"
done < <(cat "$check/password-files" 2>/dev/null)
leaks=$(grep -rlF -- "$password" "$build" "$check" 2>/dev/null)
[ -z "$leaks" ] || failed "the password is written into: $leaks"

# --- The signed setup program installs silently under Wine; the prefix is
# kept for a look at the installed uninstaller, which carries the signature.
prefix_name=e2e.signed_release_build
KESTRANO_SETUP_EXE="$setup" KESTRANO_UNINSTALL_EXE="$uninstaller" KESTRANO_PAYLOAD_STAGE="$build/setup/payload/sample" \
    KESTRANO_KEEP_PREFIX=1 "$wine_run" --fresh "$prefix_name" --arch win64 --ordinary-user --lang zh_CN.UTF-8 \
    "$e2e_tests" --gtest_filter=SilentInstall.FreshMachine || failed "the signed setup program does not install silently"
prefixes_dir="$(dirname "$wine_run")/wine"
installed=$(find "$prefixes_dir" -path "*/e2e/$prefix_name-win64/drive_c/users/*/Kestrano/uninst.exe" 2>/dev/null | head -n 1)
if [ -z "$installed" ]; then
    failed "no uninst.exe installed in the prefix"
else
    verify "$installed" installed-uninst "Timestamp Server Signature verification: ok"
fi
find "$prefixes_dir" -maxdepth 3 -type d -path "*/e2e/$prefix_name-win64" -exec rm -rf {} + 2>/dev/null

[ "$fail" = 0 ] && echo "ok"
exit "$fail"
