#!/usr/bin/env bash
# Builds the shipped targets of this build folder's configuration a second
# time, in a folder of its own and later, packs them as the test command
# does, and fails on any artefact that is not byte for byte the one this
# build made; diffoscope says where such a pair differs. The second build
# takes its time from the last commit, as the build does when
# SOURCE_DATE_EPOCH is not set, whatever the first was given, and runs in
# another time zone.
#
#   reproducible.sh SOURCE BUILD SCRATCH TOOLCHAIN ARTEFACT...
#
# TOOLCHAIN is a CMake toolchain file, or "none" for a native build; each
# ARTEFACT is a pattern, relative to a build folder, that names one file.
set -euo pipefail
source_dir=$1 build_dir=$2 scratch=$3 toolchain=$4
shift 4

# Each pattern's one file in the given folder.
artefact() {
    local folder=$1 pattern=$2 matches
    matches=$(cd "$folder" && compgen -G "$pattern" || true)
    if [ "$(grep -c . <<<"$matches")" -ne 1 ]; then
        echo "$folder has not one file $pattern but: ${matches:-none}" >&2
        return 1
    fi
    echo "$folder/$matches"
}

newest=0
for pattern in "$@"; do
    made=$(artefact "$build_dir" "$pattern")
    time=$(stat -c %Y "$made")
    [ "$time" -gt "$newest" ] && newest=$time
done
# The second build's files get other times than the first's.
while [ "$(date +%s)" -le "$newest" ]; do sleep 0.2; done

options=(-DCMAKE_BUILD_TYPE=Release -DKVR305_BUILD_TESTS=OFF -DKVR305_BUILD_BENCHMARKS=OFF)
[ "$toolchain" != none ] && options+=(-DCMAKE_TOOLCHAIN_FILE="$toolchain")
# Nine hours east of UTC, with no time-zone data needed.
second=(env -u SOURCE_DATE_EPOCH TZ=JST-9)
rm -rf "$scratch"
"${second[@]}" cmake -S "$source_dir" -B "$scratch" "${options[@]}" >/dev/null
"${second[@]}" cmake --build "$scratch" -j 2 >/dev/null
(cd "$scratch" && "${second[@]}" cpack >/dev/null)

status=0
for pattern in "$@"; do
    first=$(artefact "$build_dir" "$pattern")
    second=$(artefact "$scratch" "$pattern")
    if cmp -s "$first" "$second"; then
        echo "identical: $(sha256sum "$first" | cut -d ' ' -f 1)  $pattern"
    else
        echo "differs: $pattern" >&2
        sha256sum "$first" "$second" >&2
        diffoscope --no-progress --max-text-report-size 100000 --text - "$first" "$second" >&2 || true
        status=1
    fi
done
# A commit since the first build moves the second's time: say so.
build_time() { sed -n 's/^set(CPACK_KVR305_SOURCE_DATE_EPOCH "\(.*\)")$/\1/p' "$1/CPackConfig.cmake"; }
if [ $status -ne 0 ] && [ "$(build_time "$build_dir")" != "$(build_time "$scratch")" ]; then
    echo "The builds took different times, $(build_time "$build_dir") and $(build_time "$scratch")" \
        "(the last commit's): build and pack $build_dir again first" >&2
fi
exit $status
