#!/usr/bin/env bash
# Start-up at the floor: time from starting the program to its first correct
# frame on the X screen, and its peak resident memory, for KVR305 and for the
# plainest Qt window showing the same picture, alternating in one Xvfb.
#
# usage: bench/startup.sh [BUILD_DIR] [RUNS]     (after scripts/test.sh)
set -euo pipefail
build_dir=${1:-build}
runs=${2:-15}
stopwatch=$build_dir/bench/first_frame

server_log=$(mktemp)
exec 3< <(exec Xvfb -displayfd 1 -screen 0 1920x1200x24 -nolisten tcp 2>"$server_log")
server=$!
trap 'kill "$server" 2>/dev/null; rm -f "$server_log"' EXIT
read -r display <&3
export DISPLAY=:$display

declare -A times memories
for ((run = 1; run <= runs; ++run)); do
    for program in app/KVR305 bench/plain_window; do
        if ! read -r ms kb < <("$stopwatch" "$build_dir/$program" 2> >(grep -v XDG_RUNTIME_DIR >&2)); then
            echo "run $run of $program: no measurement" >&2
            continue
        fi
        times[$program]+="$ms "
        memories[$program]+="$kb "
    done
done

median() { tr ' ' '\n' | grep . | sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
for program in app/KVR305 bench/plain_window; do
    printf '%-20s first frame %7.1f ms (median of %d)   peak resident %6d kB\n' "$(basename "$program")" \
        "$(echo "${times[$program]}" | median)" "$(echo "${times[$program]}" | wc -w)" \
        "$(echo "${memories[$program]}" | median)"
done
awk -v t1="$(echo "${times[app/KVR305]}" | median)" -v t2="$(echo "${times[bench/plain_window]}" | median)" \
    -v m1="$(echo "${memories[app/KVR305]}" | median)" -v m2="$(echo "${memories[bench/plain_window]}" | median)" \
    'BEGIN {printf "ratio KVR305 / plain: first frame %.2f, peak resident memory %.2f\n", t1 / t2, m1 / m2}'
