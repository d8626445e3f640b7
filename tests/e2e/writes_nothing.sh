#!/usr/bin/env bash
# Runs the program under strace with an empty home, clicks every button, and
# fails on any file it creates or writes outside /dev and on any connection
# it tries other than to the X server and the session's message bus, and
# unless Button1 and Button2 each changed the picture and Quit ended it. Once
# with a runtime folder, as a desktop session gives, and once without, as
# su, cron or ssh may leave it. Needs DISPLAY.
set -euo pipefail
program=$1

work=$(mktemp -d)
bus=
trap '[ -n "$bus" ] && kill "$bus"; rm -rf "$work"' EXIT

# The session bus a desktop has. Qt asks it whether a screen reader is
# listening; without one, libdbus would start a bus of its own.
dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$work/bus-address" 2>/dev/null &
bus=$!
for _ in $(seq 100); do [ -s "$work/bus-address" ] && break; sleep 0.1; done
bus_address=$(head -n 1 "$work/bus-address")
rm "$work/bus-address"
bus_socket=${bus_address#unix:path=}
bus_socket=${bus_socket%%,*}

# Prints what the run traced to $1 wrote, created or connected to, leaving
# out the changes the caller allows (an extended regular expression).
# Fontconfig, under every program that draws text, keeps a shared cache of
# the fonts: the system's, or where that is out of date one in the user's
# home, and it rewrites it at a start after fonts changed (on a fresh
# machine, whose fonts came after fc-cache last ran, even right after
# fc-cache). That cache is fontconfig's, not the program's, and only it is
# let pass.
font_cache='"(/var/cache/fontconfig|'"$work"'/home/\.cache/fontconfig)(/|")'
# The program opens its own standard error anew, the pipe or terminal it
# already writes to: no file of the system's.
own_streams='"/proc/self/fd/[0-2]"'
findings() {
    local trace=$1 allowed=$2
    local writes changes connections
    writes=$(grep -E '\b(open|openat|creat)\(' "$trace" \
        | grep -E 'O_(WRONLY|RDWR|CREAT|TRUNC|APPEND)|creat\(' \
        | grep -vE '= -1 ' | grep -vE '"/dev/' | grep -vE "$font_cache" | grep -vE "$own_streams" || true)
    changes=$(grep -E '\b(mkdir|mkdirat|rename|renameat2?|link|linkat|symlink|symlinkat|unlink|unlinkat|rmdir|truncate|mknod|mknodat|chmod|fchmodat)\(' "$trace" \
        | grep -vE '= -1 ' | grep -vE "$allowed" | grep -vE "$font_cache" || true)
    connections=$(grep -E '\bconnect\(' "$trace" \
        | grep -vE 'sun_path=@?"/tmp/\.X11-unix/X[0-9]+"' | grep -vF "sun_path=\"$bus_socket\"" \
        | grep -vE "$allowed" || true)
    local finding
    for finding in "files written:$writes" "files created or changed:$changes" "connections:$connections"; do
        [ -n "${finding#*:}" ] && printf '%s\n%s\n' "${finding%%:*}" "${finding#*:}"
    done
    return 0
}

# The picture's area on the screen: the image at (16, 16) of the window,
# which stands at (426, 166) with no window manager to move it.
picture_area=536x280+442+182
picture() {
    import -window root -crop "$picture_area" +repage rgb:- | sha256sum | cut -d ' ' -f 1
}
# Waits for the picture to be another than $2; says what $1 failed to do.
picture_changes() {
    local what=$1 before=$2
    for _ in $(seq 100); do
        if [ "$(picture)" != "$before" ]; then
            echo "$what changed the picture"
            return 0
        fi
        sleep 0.1
    done
    echo "$what did not change the picture" >&2
    return 1
}
# Waits for the start-up picture: a colour of its own for each dot.
startup_picture() {
    for _ in $(seq 100); do
        [ "$(import -window root -crop "$picture_area" +repage -format %k info:)" -gt 1000 ] && return 0
        sleep 0.1
    done
    echo "KVR305 did not show its start-up picture" >&2
    return 1
}

# Starts the program traced with the given environment, presses Button1,
# Button2 and Quit, each at its centre, and waits for it to end.
run_traced() {
    local trace=$1
    shift
    env -i DISPLAY="$DISPLAY" XAUTHORITY="${XAUTHORITY:-}" PATH=/usr/bin:/bin \
        DBUS_SESSION_BUS_ADDRESS="$bus_address" "$@" \
        strace -f -qq -o "$trace" -e trace=%file,%network "$program" &
    local tracer=$!
    local window
    window=$(timeout 20 xdotool search --sync --onlyvisible --name '^KVR305f1$')
    # Each button is 75 by 25 at y 312 of the window: its centre on the
    # screen is at y 166 + 312 + 12. A button that did nothing still leaves
    # Quit to be pressed, so that the program ends either way.
    local before failed=0
    startup_picture || failed=1
    before=$(picture)
    xdotool mousemove 479 490 click 1
    picture_changes Button1 "$before" || failed=1
    before=$(picture)
    xdotool mousemove 566 490 click 1
    picture_changes Button2 "$before" || failed=1
    xdotool mousemove 876 490 click 1
    if ! timeout 20 tail --pid="$tracer" -f /dev/null; then
        echo "KVR305 (window $window) did not end on Quit" >&2
        return 1
    fi
    wait "$tracer"
    return $failed
}

status=0
report() {
    local what=$1 trace=$2 found=$3
    if [ -n "$found" ]; then
        echo "KVR305 $what:" >&2
        echo "$found" >&2
        status=1
    else
        echo "KVR305 $what: wrote no file and connected to nothing but the X server and the session bus ($(grep -c '' "$trace") calls traced)"
    fi
}

mkdir -m 700 "$work/home" "$work/runtime" "$work/tmp"
run_traced "$work/with-runtime" HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" TMPDIR="$work/tmp" || status=1
report "with a runtime folder" "$work/with-runtime" "$(findings "$work/with-runtime" '^$')"

# Without one, Qt's check for a Flatpak sandbox asks for the runtime folder,
# and Qt makes a private one in the temporary folder, named after the user
# as the system's user database gives it (which may ask nscd first); that one
# folder, empty, is all there may be.
user=$(id -un)
run_traced "$work/without-runtime" HOME="$work/home" TMPDIR="$work/tmp" || status=1
report "without a runtime folder, besides Qt's own empty one," "$work/without-runtime" \
    "$(findings "$work/without-runtime" \
        "^[0-9]+ +mkdir\(\"$work/tmp/runtime-$user\", 0700\) = 0$|sun_path=\"/var/run/nscd/socket\"\}, [0-9]+\) = -1 ENOENT")"
left=$(find "$work/tmp" -mindepth 1 ! -path "$work/tmp/runtime-$user")
if [ -n "$left" ] || [ -n "$(find "$work/home" "$work/runtime" -mindepth 1)" ]; then
    echo "KVR305 left files behind:" >&2
    find "$work/home" "$work/runtime" "$work/tmp" -mindepth 1 >&2
    status=1
fi
exit $status
