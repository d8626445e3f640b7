#!/usr/bin/env bash
# Runs the program under strace with an empty home and runtime folder, clicks
# every button, and fails on any file it creates or writes outside /dev and
# on any connection it tries other than the X server's. Needs DISPLAY.
set -euo pipefail
program=$1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/home" "$work/runtime"
trace=$work/trace

env -i DISPLAY="$DISPLAY" XAUTHORITY="${XAUTHORITY:-}" PATH=/usr/bin:/bin \
    HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" \
    strace -f -qq -o "$trace" -e trace=%file,%network "$program" &
tracer=$!

window=$(timeout 20 xdotool search --sync --onlyvisible --name '^KVR305f1$')
# Button1, Button2, then Quit: the centres of the buttons on screen.
for button in 479,478 566,478 876,478; do
    xdotool mousemove "${button%,*}" "${button#*,}" click 1
    sleep 0.3
done
if ! timeout 20 tail --pid="$tracer" -f /dev/null; then
    echo "KVR305 (window $window) did not end on Quit" >&2
    exit 1
fi
wait "$tracer"

writes=$(grep -E '\b(open|openat|creat)\(' "$trace" \
    | grep -E 'O_(WRONLY|RDWR|CREAT|TRUNC|APPEND)|creat\(' \
    | grep -vE '= -1 ' | grep -vE '"/dev/' || true)
changes=$(grep -E '\b(mkdir|mkdirat|rename|renameat2?|link|linkat|symlink|symlinkat|unlink|unlinkat|rmdir|truncate|mknod|mknodat)\(' "$trace" \
    | grep -vE '= -1 ' || true)
connections=$(grep -E '\bconnect\(' "$trace" \
    | grep -vE 'sun_path=@?"/tmp/\.X11-unix/X[0-9]+"' || true)

status=0
for finding in "files written:$writes" "files created or changed:$changes" "connections:$connections"; do
    if [ -n "${finding#*:}" ]; then
        echo "KVR305 ${finding%%:*}" >&2
        echo "${finding#*:}" >&2
        status=1
    fi
done
[ $status -eq 0 ] && echo "KVR305 wrote no file and connected to nothing but the X server ($(grep -c '' "$trace") calls traced)"
exit $status
