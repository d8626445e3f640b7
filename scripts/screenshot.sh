#!/usr/bin/env bash
# Makes a screenshot of the program just after start-up, in a virtual X
# server with no window manager: docs/screenshot.png of the Linux program
# (no frame), or with "windows" docs/screenshot-windows.png of KVR305.exe
# under Wine (64-bit build; Wine draws the frame itself). Either shows the
# outer rectangle of the window.
#
# usage: scripts/screenshot.sh [linux|windows]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

platform=${1:-linux}
build_dir=${BUILD_DIR:-build}
case $platform in
    linux)
        ensure_packages "${run_packages[@]}" xvfb xauth xdotool x11-apps imagemagick
        cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release \
            -DKVR305_BUILD_TESTS=OFF -DKVR305_BUILD_BENCHMARKS=OFF >/dev/null
        cmake --build "$build_dir" --target KVR305 -j "$(nproc)" >/dev/null
        program=("$build_dir/app/KVR305")
        output=docs/screenshot.png
        ;;
    windows)
        ensure_packages "${windows_packages[@]}" xvfb xauth xdotool x11-apps imagemagick
        cmake -S . -B "$build_dir-win64" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
            -DCMAKE_BUILD_TYPE=Release -DKVR305_BUILD_TESTS=OFF -DKVR305_BUILD_BENCHMARKS=OFF >/dev/null
        cmake --build "$build_dir-win64" --target KVR305 -j "$(nproc)" >/dev/null
        wine_root=$(mktemp -d)
        trap 'KVR305_WINE_ROOT=$wine_root tests/wine/wine.sh --remove' EXIT
        export KVR305_WINE_ROOT=$wine_root
        program=(tests/wine/wine.sh "$build_dir-win64/win32/KVR305.exe")
        output=docs/screenshot-windows.png
        ;;
    *)
        echo "usage: $0 [linux|windows]" >&2
        exit 2
        ;;
esac

mkdir -p docs
tests/xvfb.sh --screen 1280x1024x24 sh -c '
    output=$1
    shift
    "$@" & program=$!
    window=$(timeout 60 xdotool search --sync --onlyvisible --name "^KVR305f1$" | head -n 1)
    sleep 1
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xwd -root -silent | convert xwd:- -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage -strip "$output"
    kill $program
    wait $program || true' sh "$output" "${program[@]}"
echo "wrote $output"
