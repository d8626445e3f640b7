#!/usr/bin/env bash
# Builds KVR305 with its tests and benchmark and runs every test, then does
# the same in a second build with AddressSanitizer and UndefinedBehaviorSanitizer.
# The Windows program is cross-built too, for 64 and 32 bits, and packed
# into its installer and portable archive, and its installer made once more
# one version on, signed, for the upgrade test; its core's tests run under Wine
# there; the Linux build then runs the real-window tests on it too, and
# installs, upgrades, starts and removes the packages. The page for the web
# browser is built with emscripten and tested under node, in Chromium and in
# Firefox.
#
# Much of the run waits rather than computes (Wine starting, the program
# settling on screen, packages coming from the mirror), so the stages that
# do not need each other's results overlap: the fresh-root tests and the
# sanitizer build (at the lowest priority) run from the start, and each
# cross build's Wine tests while the next build compiles.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

ensure_packages "${run_packages[@]}" "${test_packages[@]}" "${screen_test_packages[@]}" \
    "${accessibility_test_packages[@]}" "${wayland_test_packages[@]}" "${check_packages[@]}" "${windows_packages[@]}" \
    "${windows_download_packages[@]}" "${web_packages[@]}" "${web_test_packages[@]}"
build_dir=${BUILD_DIR:-build}
jobs=$(nproc)

section() {
    echo "== $1 took $((SECONDS - section_start)) s"
    section_start=$SECONDS
}
section_start=$SECONDS

# The next version is signed, with a throw-away certificate made for the
# run, so that the upgrade installs a signed installer and its signed
# programs; the key's password reaches the signing through the environment.
signing_dir=$PWD/$build_dir-signing
KVR305_SIGN_PASSWORD=$(openssl rand -hex 16)
export KVR305_SIGN_PASSWORD
tests/windows/test_certificate.sh "$signing_dir"

windows_builds=()
next_builds=()
for target in x86_64:win64 i686:win32; do
    windows_build=$build_dir-${target#*:}
    toolchain=$PWD/cmake/mingw-w64-${target%:*}.cmake
    windows_builds+=("$PWD/$windows_build")
    cmake -S . -B "$windows_build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DKVR305_BUILD_TESTS=ON -DKVR305_BUILD_BENCHMARKS=ON >/dev/null
    # The same program one version on, for the installer's upgrade test:
    # only the program and its installer.
    version=$(sed -n 's/^KVR305_VERSION:STRING=//p' "$windows_build/CMakeCache.txt")
    next_builds+=("$PWD/$windows_build-next")
    cmake -S . -B "$windows_build-next" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DKVR305_VERSION="${version%.*}.$((${version##*.} + 1))" \
        -DKVR305_SIGN_CERT="$signing_dir/certificate.pem" -DKVR305_SIGN_KEY="$signing_dir/key.pem" \
        -DKVR305_BUILD_TESTS=OFF -DKVR305_BUILD_BENCHMARKS=OFF >/dev/null
done
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DKVR305_BUILD_TESTS=ON -DKVR305_BUILD_BENCHMARKS=ON \
    -DKVR305_WINDOWS_BUILDS="$(IFS=';'; echo "${windows_builds[*]}")" \
    -DKVR305_WINDOWS_NEXT_BUILDS="$(IFS=';'; echo "${next_builds[*]}")" >/dev/null

# Each stage in the background prints when it is done, with its own time.
logs=$(mktemp -d)
declare -A stage_pid=()
stop_stages() {
    local pid
    for pid in "${stage_pid[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    rm -rf "$logs"
}
trap stop_stages EXIT
start_stage() {
    local name=$1
    shift
    (
        SECONDS=0
        "$@" >"$logs/$name" 2>&1 &
        command=$!
        # Stopped because another stage failed: the command with it.
        trap 'kill "$command" 2>/dev/null; exit 1' TERM
        status=0
        wait "$command" || status=$?
        echo "== $name took $SECONDS s" >>"$logs/$name"
        exit $status
    ) &
    stage_pid[$name]=$!
}
# finish_stages NAME...: waits for those stages, printing each one's output
# in turn; fails if any failed.
finish_stages() {
    local name failed=0
    for name in "$@"; do
        wait "${stage_pid[$name]}" || failed=1
        # Quoted for unset, not the shell: a name with an apostrophe in it
        # would otherwise stay, and its long-gone process be stopped again.
        unset 'stage_pid[$name]'
        cat "$logs/$name"
    done
    return $failed
}

# The fresh Debian roots need nothing built here: bootstrapped, and the
# program built in them from a clone, from the start. The Debian package's
# tests in them (deb_fresh_root_*) need the package built here, and come
# with the other Linux tests: the stages are chosen by name, not by the
# freshroot label both carry.
fresh_roots="Fresh-root tests"
start_stage "$fresh_roots" ctest --test-dir "$build_dir" --output-on-failure -j 3 -R '^fresh_root_'

# The sanitizer build needs nothing else either: at the lowest priority it
# takes only the processor time the rest leaves, whenever that is. It is
# optimised as the sanitizers advise (-O1) and carries line tables only
# (-g1), all their reports need: on 2 cores it builds in two thirds of the
# time it took at -O2 -g.
sanitizer_build() {
    cmake -S . -B "$build_dir-sanitize" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
        -DKVR305_SANITIZE=ON -DKVR305_BUILD_TESTS=ON -DKVR305_BUILD_BENCHMARKS=OFF >/dev/null
    nice -n 19 cmake --build "$build_dir-sanitize" -j "$jobs"
}
sanitizer="Sanitizer build, at the lowest priority"
start_stage "$sanitizer" sanitizer_build

# The page needs nothing else either: built with emscripten and tested under
# node and in the browsers, at a low priority beside the native builds; its
# package and zip made and checked, and Orca heard in Chromium (on two
# cores, as a user of Orca's own, so beside the native program's Orca test).
web_stage() {
    emcmake cmake -S . -B "$build_dir-web" -DCMAKE_BUILD_TYPE=Release -DKVR305_BUILD_TESTS=ON >/dev/null
    nice -n 10 cmake --build "$build_dir-web" -j "$jobs"
    ctest --test-dir "$build_dir-web" --output-on-failure -j "$jobs" -L web
}
web="The page's build and tests"
start_stage "$web" web_stage

# One build at a time, as each takes every core; the Wine tests of a cross
# build mostly wait for Wine, so they run while the next build compiles.
windows_tests=()
for target in x86_64:win64 i686:win32; do
    windows_build=$build_dir-${target#*:}
    architecture=${target%:*}
    cmake --build "$windows_build" -j "$jobs"
    # The downloads: the installer and the portable archive.
    (cd "$windows_build" && cpack | grep 'generated\.$')
    cmake --build "$windows_build-next" -j "$jobs"
    (cd "$windows_build-next" && cpack -G NSIS | grep 'generated\.$')
    section "Windows build, $architecture"
    windows_tests+=("Windows tests, $architecture")
    start_stage "Windows tests, $architecture" ctest --test-dir "$windows_build" --output-on-failure -j "$jobs"
done
cmake --build "$build_dir" -j "$jobs"
section "Linux build"
finish_stages "${windows_tests[@]}"
section "the rest of the Windows tests"

# Most of these wait on Wine, an X server or apt far more than they compute:
# twice as many at a time as there are cores.
ctest --test-dir "$build_dir" --output-on-failure -j "$((2 * jobs))" -E '^fresh_root_'
section "Linux tests, with the Windows programs' real-window tests"
finish_stages "$sanitizer"
section "the rest of the sanitizer build"
ctest --test-dir "$build_dir-sanitize" --output-on-failure -j "$jobs"
section "Linux tests under the sanitizers"

finish_stages "$web"
section "the rest of the page's tests"

finish_stages "$fresh_roots"
section "the rest of the fresh-root tests"
echo "== The test command took $SECONDS s"
