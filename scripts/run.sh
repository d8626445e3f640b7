#!/usr/bin/env bash
# Builds KVR305 and opens its window. Needs only what building and running
# the program takes: the tests and benchmarks are left out of the build, and
# the test command puts them back.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

ensure_packages "${run_packages[@]}"
build_dir=${BUILD_DIR:-build}
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release \
    -DKVR305_BUILD_TESTS=OFF -DKVR305_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build_dir" --target KVR305 -j "$(nproc)"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "KVR305 is built ($build_dir/app/KVR305) but needs a graphical display, and none is set (DISPLAY, WAYLAND_DISPLAY): run this from a terminal on the desktop" >&2
    exit 1
fi
exec "$build_dir/app/KVR305"
