#!/usr/bin/env bash
# Builds KVR305 with its tests and benchmark and runs every test, then does
# the same in a second build with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

ensure_packages "${run_packages[@]}" "${test_packages[@]}" "${screen_test_packages[@]}" \
    "${accessibility_test_packages[@]}" "${check_packages[@]}"
build_dir=${BUILD_DIR:-build}
jobs=$(nproc)

cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release \
    -DKVR305_BUILD_TESTS=ON -DKVR305_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build_dir" -j "$jobs"
ctest --test-dir "$build_dir" --output-on-failure -j "$jobs"

cmake -S . -B "$build_dir-sanitize" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKVR305_SANITIZE=ON -DKVR305_BUILD_TESTS=ON -DKVR305_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build_dir-sanitize" -j "$jobs"
ctest --test-dir "$build_dir-sanitize" --output-on-failure -j "$jobs"
