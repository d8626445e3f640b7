#!/usr/bin/env bash
# Signs a Windows program in place (Authenticode, SHA-256) with the
# certificate and private key given as PEM files. The key's password, if it
# has one, comes from the environment (KVR305_SIGN_PASSWORD) and goes to
# osslsigncode through a pipe, never on a command line. The signing time is
# the build's one time, so that a signed build is reproducible too; a time
# stamp from a server is added only when its address is given.
#
# usage: sign.sh [--timestamp URL] CERTIFICATE KEY TIME FILE
set -euo pipefail
timestamp=()
if [ "$1" = --timestamp ]; then
    timestamp=(-ts "$2")
    shift 2
fi
certificate=$1 key=$2 time=$3 file=$4
options=(sign -h sha256 -certs "$certificate" -key "$key" -time "$time" "${timestamp[@]}"
    -in "$file" -out "$file.signed")
rm -f "$file.signed"
# The pipe as a file: osslsigncode 2.5 (Debian 12) takes "-" for a file's
# name, not for its input. What it says goes to its output, failures too,
# so that is shown when it fails.
if [ -n "${KVR305_SIGN_PASSWORD+set}" ]; then
    said=$(printf '%s' "$KVR305_SIGN_PASSWORD" | osslsigncode "${options[@]}" -readpass /dev/stdin 2>&1) ||
        { printf 'sign.sh: %s\n' "$said" >&2; exit 1; }
else
    said=$(osslsigncode "${options[@]}" 2>&1) || { printf 'sign.sh: %s\n' "$said" >&2; exit 1; }
fi
mv "$file.signed" "$file"
