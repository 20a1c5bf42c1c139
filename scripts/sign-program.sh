#!/usr/bin/env bash
# Signs a Windows program with Authenticode (SHA-256) into a new file, leaving
# the unsigned one as it is. The build runs it for a release.
#   scripts/sign-program.sh UNSIGNED.exe SIGNED.exe PKCS12_FILE DESCRIPTION [TIMESTAMP_URL]
# The PKCS#12 file's password comes from the environment variable
# KESTRANO_SIGN_PASSWORD (empty for a file without one): never from the command
# line, where every user of the machine could read it in the process list.
# osslsigncode reads it from a pipe that only this script holds, so it is in no
# file either.
# With TIMESTAMP_URL the signature carries an RFC 3161 timestamp of that server.
set -euo pipefail
unsigned=${1:?unsigned program} signed=${2:?signed program} pkcs12=${3:?PKCS#12 file}
description=${4:?description} timestamp_url=${5:-}

if [ -z "${KESTRANO_SIGN_PASSWORD+set}" ]; then
    echo "sign-program.sh: set KESTRANO_SIGN_PASSWORD to the password of $pkcs12 (empty for none)" >&2
    exit 1
fi

password=$KESTRANO_SIGN_PASSWORD
# osslsigncode has no need of the password in its environment.
unset KESTRANO_SIGN_PASSWORD

options=(-pkcs12 "$pkcs12" -h sha256 -n "$description")
[ -z "$timestamp_url" ] || options+=(-ts "$timestamp_url")

# The signed program appears only once it is whole: a failed or interrupted
# signing leaves no file behind that a later build would take as done.
partial="$signed.partial"
trap 'rm -f "$partial"' EXIT
trap 'exit 1' HUP INT TERM
rm -f "$signed" "$partial"
if ! log=$(osslsigncode sign "${options[@]}" -readpass <(printf '%s' "$password") \
               -in "$unsigned" -out "$partial" 2>&1); then
    printf '%s\n' "$log" >&2
    echo "sign-program.sh: signing $unsigned failed" >&2
    exit 1
fi
mv -f "$partial" "$signed"
echo "signed $(basename "$signed")${timestamp_url:+, timestamped by $timestamp_url}"
