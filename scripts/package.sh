#!/usr/bin/env bash
# Makes the Debian package of KVR305 from the build folder, building first
# whatever that folder is configured to build, and prints the command that
# installs it. A folder neither set-up command has configured yet is
# configured as the run command does it.
set -euo pipefail
caller=$PWD
cd "$(dirname "$0")/.."
source scripts/packages.sh

ensure_packages "${run_packages[@]}" "${package_packages[@]}"
build_dir=${BUILD_DIR:-build}
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
    cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release \
        -DKVR305_BUILD_TESTS=OFF -DKVR305_BUILD_BENCHMARKS=OFF >/dev/null
fi
cmake --build "$build_dir" -j "$(nproc)"

# cpack names the package it wrote; a package of another version that an
# earlier run left stays, but is not the one named.
log=$(cd "$build_dir" && cpack -G DEB) || { echo "$log" >&2; exit 1; }
deb=$(sed -n 's/^CPack: - package: \(.*\.deb\) generated\.$/\1/p' <<<"$log")
if [ ! -f "$deb" ]; then
    echo "$log" >&2
    echo "cpack made no Debian package" >&2
    exit 1
fi
# From where the command was typed; apt reads it as a file, not as a
# package name, only with a slash in it.
deb=$(realpath --relative-to="$caller" "$deb")
case $deb in
    /* | ./* | ../*) ;;
    *) deb=./$deb ;;
esac
echo "Made $deb"
echo "Install it as root with: apt install $deb"
