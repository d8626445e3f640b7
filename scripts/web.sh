#!/usr/bin/env bash
# Builds the page, KVR305 in the web browser, in build-web/ (BUILD_DIR
# chooses another folder), and opens it in the system's Chromium where there
# is a display, in a window of its own that Quit can close. With CI=true or
# no display it only builds. Its last line is the folder holding index.html,
# which can be opened from there or served by any static web server; the
# folder's zip for such a server is left beside it, kvr305-web-VERSION.zip
# in the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

open_page=false
if [ "${CI:-}" != true ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
    open_page=true
fi
if $open_page; then
    ensure_packages "${web_packages[@]}" chromium
else
    ensure_packages "${web_packages[@]}"
fi

build_dir=${BUILD_DIR:-build-web}
mkdir -p "$build_dir"
# emcmake says what it runs on the error stream: only a failure's output is shown.
log=$build_dir/web.log
# Only the page: a folder the test command configured keeps its tests.
options=(-DCMAKE_BUILD_TYPE=Release)
[ -f "$build_dir/CMakeCache.txt" ] || options+=(-DKVR305_BUILD_TESTS=OFF)
if ! { emcmake cmake -S . -B "$build_dir" "${options[@]}" &&
       cmake --build "$build_dir" -j "$(nproc)" --target page page_zip; } >"$log" 2>&1; then
    cat "$log" >&2
    exit 1
fi
page_dir=$(cd "$build_dir/web/page" && pwd)

if $open_page; then
    chromium --app="file://$page_dir/index.html" >/dev/null 2>&1 &
fi
echo "$page_dir"
