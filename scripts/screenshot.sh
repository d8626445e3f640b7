#!/usr/bin/env bash
# Makes docs/screenshot.png: the program as it runs now, just after start-up,
# in a virtual X server (no window manager, so the window has no frame).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

ensure_packages "${run_packages[@]}" xvfb xauth xdotool x11-apps imagemagick
build_dir=${BUILD_DIR:-build}
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release \
    -DKVR305_BUILD_TESTS=OFF -DKVR305_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build_dir" --target KVR305 -j "$(nproc)" >/dev/null

mkdir -p docs
xvfb-run --auto-servernum --server-args='-screen 0 1280x1024x24 -nolisten tcp' sh -c '
    "$1" & program=$!
    timeout 20 xdotool search --sync --onlyvisible --name "^KVR305f1$" >/dev/null
    sleep 1
    xwd -root -silent | convert xwd:- -crop 616x388+426+166 +repage -strip docs/screenshot.png
    kill $program' sh "$build_dir/app/KVR305"
echo "wrote docs/screenshot.png"
