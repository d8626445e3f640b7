#!/usr/bin/env bash
# Builds KVR305 with its tests and benchmark and runs every test, then does
# the same in a second build with AddressSanitizer and UndefinedBehaviorSanitizer.
# The Windows program is cross-built first, for 64 and 32 bits, and packed
# into its installer and portable archive, and its installer made once more
# one version on for the upgrade test; its core's tests run under Wine
# there; the Linux build then runs the real-window tests on it too, and
# installs, upgrades, starts and removes the packages.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

# The one time every artefact carries: the last commit's, unless the caller
# gives another (the build falls back to it too, without git's help).
if [ -z "${SOURCE_DATE_EPOCH:-}" ] && commit_time=$(git log -1 --format=%ct 2>/dev/null); then
    export SOURCE_DATE_EPOCH=$commit_time
fi

ensure_packages "${run_packages[@]}" "${test_packages[@]}" "${screen_test_packages[@]}" \
    "${accessibility_test_packages[@]}" "${check_packages[@]}" "${windows_packages[@]}" \
    "${windows_download_packages[@]}"
build_dir=${BUILD_DIR:-build}
jobs=$(nproc)

section() {
    echo "== $1 took $((SECONDS - section_start)) s"
    section_start=$SECONDS
}
section_start=$SECONDS

windows_builds=()
next_builds=()
for target in x86_64:win64 i686:win32; do
    windows_build=$build_dir-${target#*:}
    toolchain=$PWD/cmake/mingw-w64-${target%:*}.cmake
    cmake -S . -B "$windows_build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DKVR305_BUILD_TESTS=ON -DKVR305_BUILD_BENCHMARKS=ON >/dev/null
    cmake --build "$windows_build" -j "$jobs"
    # The downloads: the installer and the portable archive.
    (cd "$windows_build" && cpack | grep 'generated\.$')
    ctest --test-dir "$windows_build" --output-on-failure -j "$jobs"
    windows_builds+=("$PWD/$windows_build")

    # The same program one version on, for the installer's upgrade test:
    # only the program and its installer.
    version=$(sed -n 's/^KVR305_VERSION:STRING=//p' "$windows_build/CMakeCache.txt")
    next_build=$windows_build-next
    cmake -S . -B "$next_build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DKVR305_VERSION="${version%.*}.$((${version##*.} + 1))" \
        -DKVR305_BUILD_TESTS=OFF -DKVR305_BUILD_BENCHMARKS=OFF >/dev/null
    cmake --build "$next_build" -j "$jobs"
    (cd "$next_build" && cpack -G NSIS | grep 'generated\.$')
    next_builds+=("$PWD/$next_build")
    section "Windows build and tests, ${target%:*}"
done

cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DKVR305_BUILD_TESTS=ON -DKVR305_BUILD_BENCHMARKS=ON \
    -DKVR305_WINDOWS_BUILDS="$(IFS=';'; echo "${windows_builds[*]}")" \
    -DKVR305_WINDOWS_NEXT_BUILDS="$(IFS=';'; echo "${next_builds[*]}")" >/dev/null
cmake --build "$build_dir" -j "$jobs"
ctest --test-dir "$build_dir" --output-on-failure -j "$jobs"
section "Linux build and tests, with the Windows programs' real-window tests"

cmake -S . -B "$build_dir-sanitize" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKVR305_SANITIZE=ON -DKVR305_BUILD_TESTS=ON -DKVR305_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build_dir-sanitize" -j "$jobs"
ctest --test-dir "$build_dir-sanitize" --output-on-failure -j "$jobs"
section "Linux build and tests under the sanitizers"
