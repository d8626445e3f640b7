#!/usr/bin/env bash
# desktop.sh COMPOSITOR COMMAND...: runs COMMAND with a headless compositor
# of its own (sway), as a desktop of that kind sets it up for its users,
# and ends with COMMAND's status. The compositor gets a runtime folder
# nobody else uses, so its sockets are this run's alone; COMMAND finds them
# through WAYLAND_DISPLAY (an absolute path) and SWAYSOCK, keeps its own
# XDG_RUNTIME_DIR, and learns which compositor it has from
# KVR305_COMPOSITOR. A compositor will not run as root, or should not:
# started by root (as CI is), it runs as the unprivileged user
# KVR305_TEST_USER (nobody unless set), whose sockets root's clients still
# reach.
set -euo pipefail
compositor_name=$1
shift
case $compositor_name in
sway) ;;
*)
    echo "desktop.sh: no such compositor: $compositor_name" >&2
    exit 2
    ;;
esac

runtime=$(mktemp -d "${TMPDIR:-/tmp}/kvr305-$compositor_name.XXXXXX")
pids=()
clean_up() {
    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$runtime"
}
trap clean_up EXIT
mkdir "$runtime/home"
log=$runtime/compositor.log

as_user=()
if [ "$(id -u)" -eq 0 ]; then
    user=${KVR305_TEST_USER:-nobody}
    as_user=(runuser -u "$user" --)
fi
chmod 700 "$runtime"

# A bare environment, so that a DISPLAY or WAYLAND_DISPLAY of the caller's
# does not make the compositor a client of another window system.
bare=(env -i PATH=/usr/bin:/bin HOME="$runtime/home" XDG_RUNTIME_DIR="$runtime"
    XDG_CONFIG_HOME="$runtime/home/.config" LANG=C.UTF-8)

wait_for() {
    local what=$1
    shift
    for _ in $(seq 300); do
        "$@" 2>/dev/null && return 0
        if ! kill -0 "${pids[0]}" 2>/dev/null; then
            break
        fi
        sleep 0.1
    done
    echo "$compositor_name did not start ($what):" >&2
    tail -n 40 "$log" >&2
    exit 1
}
socket_in_runtime() {
    socket=$(find "$runtime" -maxdepth 1 -type s -name "$1" | head -n 1)
    [ -n "$socket" ]
}

case $compositor_name in
sway)
    # sway's own default configuration, as a new user of it has it (title
    # bars, borders, its bar and wallpaper), on an output of a laptop's size.
    # No Xwayland: every client must speak Wayland.
    cat >"$runtime/config" <<'CONFIG'
include /etc/sway/config
xwayland disable
output * resolution 1920x1200
CONFIG
    chown -R "${user:-$(id -un)}:" "$runtime"
    "${as_user[@]}" "${bare[@]}" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
        sway --config "$runtime/config" >"$log" 2>&1 &
    pids+=($!)
    wait_for "its sockets" eval 'socket_in_runtime "wayland-*" && ipc=$(find "$runtime" -maxdepth 1 -type s -name "sway-ipc.*.sock") && [ -n "$ipc" ]'
    export SWAYSOCK=$ipc
    ;;
esac

export WAYLAND_DISPLAY=$socket KVR305_COMPOSITOR=$compositor_name
unset DISPLAY

if [ "$compositor_name" = sway ]; then
    # A headless seat has a keyboard only while a virtual one is plugged
    # in, and a client binds it only after hearing so: one stays plugged in
    # for the whole run, so the program has its keyboard before the first
    # key is typed.
    wtype -s 86400000 &
    pids+=($!)
    for _ in $(seq 50); do
        swaymsg -r -t get_seats | grep -q '"capabilities": [2367]' && break
        sleep 0.1
    done
fi

status=0
"$@" || status=$?
if [ $status -ne 0 ]; then
    echo "--- $compositor_name's log:" >&2
    tail -n 30 "$log" >&2
fi
exit $status
