#!/usr/bin/env bash
# Start-up at the floor: time from starting the program to its first correct
# frame on the X screen, and its peak resident memory, for KVR305 and for the
# plainest window showing the same picture, alternating in one Xvfb.
#
# usage: bench/startup.sh [BUILD_DIR] [RUNS]
#            the Linux program against the plainest Qt window
#        bench/startup.sh --windows [BUILD_DIR] [RUNS]
#            KVR305.exe of BUILD_DIR-win64 against the plainest Win32 window,
#            both under Wine (tests/wine/wine.sh, a prefix of its own); the
#            memory is then the launcher's and not reported
# (after scripts/test.sh, which builds both)
set -euo pipefail
cd "$(dirname "$0")/.."
windows=false
if [ "${1:-}" = --windows ]; then
    windows=true
    shift
fi
build_dir=${1:-build}
runs=${2:-15}
stopwatch=$build_dir/bench/first_frame

if $windows; then
    programs=("$build_dir-win64/win32/KVR305.exe" "$build_dir-win64/bench/plain_window.exe")
    launcher=(tests/wine/wine.sh)
    KVR305_WINE_ROOT=$(mktemp -d)
    export KVR305_WINE_ROOT
    # Wine's frame at 96 DPI: 4 pixels each side, the caption adds 19 at the top.
    export FIRST_FRAME_IMAGE_AT=$((426 + 4 + 16)),$((166 + 23 + 16))
    tests/wine/wine.sh --new
else
    programs=("$build_dir/app/KVR305" "$build_dir/bench/plain_window")
    launcher=()
fi

server_log=$(mktemp)
exec 3< <(exec Xvfb -displayfd 1 -screen 0 1920x1200x24 -nolisten tcp -noreset 2>"$server_log")
server=$!
trap 'kill "$server" 2>/dev/null; rm -f "$server_log"; if $windows; then tests/wine/wine.sh --remove; fi' EXIT
read -r display <&3
export DISPLAY=:$display

declare -A times memories
for ((run = 1; run <= runs; ++run)); do
    for program in "${programs[@]}"; do
        if ! read -r ms kb < <("$stopwatch" "${launcher[@]}" "$program" 2> >(grep -v XDG_RUNTIME_DIR >&2)); then
            echo "run $run of $program: no measurement" >&2
            continue
        fi
        times[$program]+="$ms "
        memories[$program]+="$kb "
    done
done

median() { tr ' ' '\n' | grep . | sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
for program in "${programs[@]}"; do
    if $windows; then
        printf '%-20s first frame %7.1f ms (median of %d)\n' "$(basename "$program")" \
            "$(echo "${times[$program]}" | median)" "$(echo "${times[$program]}" | wc -w)"
    else
        printf '%-20s first frame %7.1f ms (median of %d)   peak resident %6d kB\n' "$(basename "$program")" \
            "$(echo "${times[$program]}" | median)" "$(echo "${times[$program]}" | wc -w)" \
            "$(echo "${memories[$program]}" | median)"
    fi
done
awk -v t1="$(echo "${times[${programs[0]}]}" | median)" -v t2="$(echo "${times[${programs[1]}]}" | median)" \
    -v m1="$(echo "${memories[${programs[0]}]}" | median)" -v m2="$(echo "${memories[${programs[1]}]}" | median)" \
    -v windows="$windows" \
    'BEGIN {printf "ratio KVR305 / plain: first frame %.2f", t1 / t2; if (windows != "true") printf ", peak resident memory %.2f", m1 / m2; print ""}'
