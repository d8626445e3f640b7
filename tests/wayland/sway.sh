#!/usr/bin/env bash
# sway.sh COMMAND...: runs COMMAND with a headless sway of its own, and ends
# with COMMAND's status. The compositor gets a runtime folder nobody else
# uses, so its Wayland and IPC sockets are this run's alone; COMMAND finds
# them through WAYLAND_DISPLAY and SWAYSOCK, both absolute paths, and keeps
# its own XDG_RUNTIME_DIR. sway will not run as root: started by root
# (as CI is), it runs as the unprivileged user KVR305_TEST_USER (nobody
# unless set), whose socket root's clients still reach.
set -euo pipefail

runtime=$(mktemp -d "${TMPDIR:-/tmp}/kvr305-sway.XXXXXX")
compositor=
clean_up() {
    if [ -n "$compositor" ]; then
        kill "$compositor" 2>/dev/null || true
        wait "$compositor" 2>/dev/null || true
    fi
    rm -rf "$runtime"
}
trap clean_up EXIT

# No Xwayland: every client must speak Wayland. No bar, no wallpaper: the
# output shows only the windows. Borders but no title bars: a title bar is
# 25 layout pixels high, which at a scale of 1.5 would put the window's
# content half a device pixel down, and sway would blend every row of it
# into the next, whatever the program drew.
cat >"$runtime/config" <<'CONFIG'
xwayland disable
default_border pixel 2
output * resolution 1920x1200 background #000000 solid_color
CONFIG

as_user=()
if [ "$(id -u)" -eq 0 ]; then
    user=${KVR305_TEST_USER:-nobody}
    chown "$user:" "$runtime" "$runtime/config"
    as_user=(runuser -u "$user" --)
fi
chmod 700 "$runtime"

# A bare environment, so that a DISPLAY or WAYLAND_DISPLAY of the caller's
# does not make sway a client of another window system.
"${as_user[@]}" env -i PATH=/usr/bin:/bin HOME="$runtime" XDG_RUNTIME_DIR="$runtime" \
    WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    sway --config "$runtime/config" >"$runtime/sway.log" 2>&1 &
compositor=$!

socket= ipc=
for _ in $(seq 100); do
    socket=$(find "$runtime" -maxdepth 1 -type s -name 'wayland-*' | head -n 1)
    ipc=$(find "$runtime" -maxdepth 1 -type s -name 'sway-ipc.*.sock' | head -n 1)
    [ -n "$socket" ] && [ -n "$ipc" ] && break
    if ! kill -0 "$compositor" 2>/dev/null; then
        break
    fi
    sleep 0.1
done
if [ -z "$socket" ] || [ -z "$ipc" ]; then
    echo "sway did not start:" >&2
    cat "$runtime/sway.log" >&2
    exit 1
fi

export WAYLAND_DISPLAY=$socket SWAYSOCK=$ipc
unset DISPLAY
# A headless seat has a keyboard only while a virtual one is plugged in,
# and a client binds it only after hearing so: one stays plugged in for the
# whole run, so the program has its keyboard before the first key is typed.
wtype -s 86400000 &
keyboard=$!
trap 'kill $keyboard 2>/dev/null || true; clean_up' EXIT
for _ in $(seq 50); do
    swaymsg -r -t get_seats | grep -q '"capabilities": [2367]' && break
    sleep 0.1
done

status=0
"$@" || status=$?
if [ $status -ne 0 ]; then
    echo "--- sway's log:" >&2
    tail -n 30 "$runtime/sway.log" >&2
fi
exit $status
