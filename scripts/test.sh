#!/usr/bin/env bash
# Builds KVR305 with its tests and benchmark and runs every test, then does
# the same in a second build with AddressSanitizer and UndefinedBehaviorSanitizer.
# The Windows program is cross-built first, for 64 and 32 bits, and packed
# into its installer and portable archive; its core's tests run under Wine
# there; the Linux build then runs the real-window tests on it too, and
# installs, starts and removes the packages.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

ensure_packages "${run_packages[@]}" "${test_packages[@]}" "${screen_test_packages[@]}" \
    "${accessibility_test_packages[@]}" "${wayland_test_packages[@]}" "${check_packages[@]}" "${windows_packages[@]}" \
    "${windows_download_packages[@]}"
build_dir=${BUILD_DIR:-build}
jobs=$(nproc)

section() {
    echo "== $1 took $((SECONDS - section_start)) s"
    section_start=$SECONDS
}
section_start=$SECONDS

windows_builds=()
for target in x86_64:win64 i686:win32; do
    windows_build=$build_dir-${target#*:}
    cmake -S . -B "$windows_build" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-${target%:*}.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DKVR305_BUILD_TESTS=ON -DKVR305_BUILD_BENCHMARKS=ON >/dev/null
    cmake --build "$windows_build" -j "$jobs"
    # The downloads: the installer and the portable archive.
    (cd "$windows_build" && cpack | grep 'generated\.$')
    ctest --test-dir "$windows_build" --output-on-failure -j "$jobs"
    windows_builds+=("$PWD/$windows_build")
    section "Windows build and tests, ${target%:*}"
done

cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DKVR305_BUILD_TESTS=ON -DKVR305_BUILD_BENCHMARKS=ON \
    -DKVR305_WINDOWS_BUILDS="$(IFS=';'; echo "${windows_builds[*]}")" >/dev/null
cmake --build "$build_dir" -j "$jobs"
ctest --test-dir "$build_dir" --output-on-failure -j "$jobs"
section "Linux build and tests, with the Windows programs' real-window tests"

cmake -S . -B "$build_dir-sanitize" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKVR305_SANITIZE=ON -DKVR305_BUILD_TESTS=ON -DKVR305_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build_dir-sanitize" -j "$jobs"
ctest --test-dir "$build_dir-sanitize" --output-on-failure -j "$jobs"
section "Linux build and tests under the sanitizers"
