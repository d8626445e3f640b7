#!/usr/bin/env bash
# Builds KVR305 and opens its window.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

ensure_packages "${build_packages[@]}"
build_dir=${BUILD_DIR:-build}
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build_dir" --target KVR305 -j "$(nproc)"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "KVR305 needs a graphical display and none is set (DISPLAY, WAYLAND_DISPLAY); on a virtual one: xvfb-run -s '-screen 0 1280x1024x24' $build_dir/app/KVR305" >&2
    exit 1
fi
exec "$build_dir/app/KVR305"
