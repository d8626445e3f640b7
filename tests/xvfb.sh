#!/usr/bin/env bash
# Runs a command with DISPLAY set to an X server of its own. Xvfb itself
# takes a display number that no other server holds (-displayfd), so tests
# started together never share one, nor meet a server that is still going
# away: xvfb-run looks for a free number first and takes it afterwards.
#
# The server never resets (-noreset). By default an X server resets when its
# last client leaves, and a client that connects during the reset is dropped
# ("cannot open display"): a test whose first client (an accessibility bus
# launcher, a program run before) has just left would lose the next one to
# that, more often the busier the machine.
# Usage: xvfb.sh [--screen WIDTHxHEIGHTxDEPTH] COMMAND [ARGUMENT...]
set -euo pipefail
screen=1920x1200x24
if [ "${1:-}" = --screen ]; then
    screen=$2
    shift 2
fi

log=$(mktemp)
exec 3< <(exec Xvfb -displayfd 1 -screen 0 "$screen" -nolisten tcp -noreset 2>"$log")
server=$!
stop_server() {
    kill "$server" 2>/dev/null || true
    # Gone before we are, so that whoever runs next finds the number free.
    for _ in $(seq 50); do
        kill -0 "$server" 2>/dev/null || break
        sleep 0.1
    done
    rm -f "$log"
}
trap stop_server EXIT

if ! read -r -t 30 number <&3; then
    echo "xvfb.sh: Xvfb did not start:" >&2
    cat "$log" >&2
    exit 1
fi
exec 3<&-
export DISPLAY=:$number
status=0
"$@" || status=$?
if [ $status -ne 0 ]; then
    # For a failure that may be the server's: whether it still runs and takes
    # a new client, whether its socket is still where clients look for it,
    # and what it said.
    if ! kill -0 "$server" 2>/dev/null; then
        answer="the server has ended"
    elif command -v xdotool >/dev/null && ! timeout 10 xdotool getdisplaygeometry >/dev/null 2>&1; then
        answer="the server runs but a new client could not connect"
    elif command -v xdotool >/dev/null; then
        answer="the server runs and a new client could connect"
    else
        answer="the server runs"
    fi
    echo "xvfb.sh: the command failed with status $status on :$number; $answer; the socket file" \
        "$( [ -S "/tmp/.X11-unix/X$number" ] && echo is there || echo is missing ); Xvfb said:" >&2
    cat "$log" >&2
fi
exit $status
