#!/usr/bin/env bash
# Makes a throw-away self-signed code-signing certificate and its private
# key, encrypted with the password in KVR305_SIGN_PASSWORD, for a signed
# build to be tested with: DIR/certificate.pem and DIR/key.pem.
#
# usage: test_certificate.sh DIR
set -euo pipefail
dir=$1
: "${KVR305_SIGN_PASSWORD:?the password for the key, in the environment}"
mkdir -p "$dir"
rm -f "$dir/certificate.pem" "$dir/key.pem"
openssl req -x509 -newkey rsa:2048 -sha256 -days 7 -subj "/CN=KVR305 test signing" \
    -addext "extendedKeyUsage=codeSigning" -addext "keyUsage=digitalSignature" \
    -keyout "$dir/key.pem" -passout env:KVR305_SIGN_PASSWORD -out "$dir/certificate.pem" 2>/dev/null
