#!/usr/bin/env bash
# Builds the Debian package and checks it with lintian. Installing and
# starting it is the test deb_fresh_root, on a fresh Debian rather than on
# this machine.
set -euo pipefail
build_dir=$1

# lintian leaves files of its own in the temporary folder: give it one that
# goes away.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cd "$build_dir"
rm -f kvr305_*.deb
cpack -G DEB >/dev/null
deb=$(ls kvr305_*.deb)
echo "built $deb"
TMPDIR=$scratch lintian --fail-on error --tag-display-limit 0 "$deb"
echo "lintian found no error"
