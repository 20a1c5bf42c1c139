#!/usr/bin/env bash
# Signs a Windows program with Authenticode (SHA-256) into a new file, leaving
# the unsigned one as it is. The build runs it for a release.
#   scripts/sign-program.sh UNSIGNED.exe SIGNED.exe PKCS12_FILE DESCRIPTION [TIMESTAMP_URL]
# The PKCS#12 file's password comes from the environment variable
# KESTRANO_SIGN_PASSWORD (empty for a file without one): never from the command
# line, where every user of the machine could read it in the process list.
# osslsigncode reads it from a file only this user can read, removed at the end.
# With TIMESTAMP_URL the signature carries an RFC 3161 timestamp of that server.
set -euo pipefail
unsigned=${1:?unsigned program} signed=${2:?signed program} pkcs12=${3:?PKCS#12 file}
description=${4:?description} timestamp_url=${5:-}

if [ -z "${KESTRANO_SIGN_PASSWORD+set}" ]; then
    echo "sign-program.sh: set KESTRANO_SIGN_PASSWORD to the password of $pkcs12 (empty for none)" >&2
    exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/kestrano-sign.XXXXXX")
partial="$signed.partial"
trap 'rm -rf "$work" "$partial"' EXIT
chmod 700 "$work"
(umask 077 && printf '%s' "$KESTRANO_SIGN_PASSWORD" >"$work/password")
# osslsigncode has no need of the password in its environment.
unset KESTRANO_SIGN_PASSWORD

options=(-pkcs12 "$pkcs12" -readpass "$work/password" -h sha256 -n "$description")
[ -z "$timestamp_url" ] || options+=(-ts "$timestamp_url")

# The signed program appears only once it is whole: a failed or interrupted
# signing leaves no file behind that a later build would take as done.
rm -f "$signed" "$partial"
if ! osslsigncode sign "${options[@]}" -in "$unsigned" -out "$partial" >"$work/log" 2>&1; then
    cat "$work/log" >&2
    echo "sign-program.sh: signing $unsigned failed" >&2
    exit 1
fi
mv -f "$partial" "$signed"
echo "signed $(basename "$signed")${timestamp_url:+, timestamped by $timestamp_url}"
