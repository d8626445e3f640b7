#!/usr/bin/env bash
# Builds the Debian package with the install command the README gives,
# checks the command it prints and the package's relations, and lints the
# package. Installing and starting it is the test deb_fresh_root, on a fresh
# Debian rather than on this machine.
#
#   deb_package.sh SOURCE BUILD
set -euo pipefail
source_dir=$1 build_dir=$2

# lintian leaves files of its own in the temporary folder: give it one that
# goes away.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

rm -f "$build_dir"/kvr305_*.deb
# From the source folder, as the README has it typed.
output=$(cd "$source_dir" && BUILD_DIR=$build_dir scripts/package.sh 2>&1) || { echo "$output"; exit 1; }
printed=$(sed -n 's/^Install it as root with: //p' <<<"$output")
deb=$(ls "$build_dir"/kvr305_*.deb)
# The printed line: apt install and a path, from where the command was typed,
# to the package made (with a slash, or apt would look for a package name).
path=${printed#apt install }
if [ "$path" = "$printed" ] || [[ $path != */* ]] || ! (cd "$source_dir" && [ "$path" -ef "$deb" ]); then
    echo "the install command printed does not name $deb:" >&2
    echo "$output" >&2
    exit 1
fi
echo "built ${deb##*/}; printed: $printed"

# A Wayland session without Qt's Wayland plugin runs the program through
# XWayland, where fractional scales blur: apt installs what is recommended.
recommends=$(dpkg-deb --field "$deb" Recommends)
if ! grep -qE '(^|, )qt6-wayland($|[ ,])' <<<"$recommends"; then
    echo "the package does not recommend qt6-wayland (Recommends: ${recommends:-none})" >&2
    exit 1
fi
echo "Recommends: $recommends"

TMPDIR=$scratch lintian --fail-on error --tag-display-limit 0 "$deb"
echo "lintian found no error"
