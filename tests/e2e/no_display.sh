#!/usr/bin/env bash
# Started where no window system can be reached, the program says so in one
# line and ends with status 1: no abort, no core file, no advice to reinstall.
set -euo pipefail
program=$1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# A crash would leave its core here.
ulimit -c unlimited

status=0
check() {
    local what=$1 expected=$2
    shift 2
    local code=0
    env "$@" "$program" >stdout 2>stderr || code=$?
    local said
    said=$(cat stderr)
    if [ "$code" -eq 1 ] && [ "$(grep -c '' stderr)" -eq 1 ] && [ "$said" = "$expected" ] \
        && [ ! -s stdout ] && ! compgen -G 'core*' >/dev/null; then
        echo "ok: $what: $said"
    else
        echo "FAILED: $what: status $code, expected 1 and the line: $expected" >&2
        sed 's/^/  stderr: /' stderr >&2
        ls core* 2>/dev/null | sed 's/^/  left: /' >&2 || true
        status=1
    fi
    rm -f stdout stderr core*
}

check "DISPLAY unset" \
    "KVR305: cannot open a display: DISPLAY is not set; start it from a graphical session or set DISPLAY" \
    -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM
# A display number that no server on this machine has.
free=117
while [ -e "/tmp/.X11-unix/X$free" ] || [ -e "/tmp/.X$free-lock" ]; do free=$((free + 1)); done
check "no server on the display" \
    "KVR305: cannot open the display \":$free\": is DISPLAY set and the X server running?" \
    -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:$free
check "unknown window system" \
    'KVR305: cannot start the window system: Could not find the Qt platform plugin "nonsense" in ""' \
    -u WAYLAND_DISPLAY QT_QPA_PLATFORM=nonsense DISPLAY=:$free
exit $status
