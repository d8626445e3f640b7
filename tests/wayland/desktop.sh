#!/usr/bin/env bash
# desktop.sh COMPOSITOR COMMAND...: runs COMMAND with a headless compositor
# of its own (sway, gnome: GNOME Shell, kwin, or weston with its XWayland), as a
# desktop of that kind sets it up for its users, and ends with COMMAND's status. The compositor gets a
# runtime folder nobody else uses, so its sockets and buses are this run's
# alone; COMMAND finds them through WAYLAND_DISPLAY (an absolute path),
# SWAYSOCK or DBUS_SESSION_BUS_ADDRESS, keeps its own XDG_RUNTIME_DIR, and
# learns which compositor it has from KVR305_COMPOSITOR and where the
# compositor may write files for it from KVR305_COMPOSITOR_FILES. A
# compositor will not run as root, or should not: started by root (as CI
# is), it runs as the unprivileged user KVR305_TEST_USER (nobody unless
# set), whose sockets root's clients still reach.
set -euo pipefail
compositor_name=$1
shift
case $compositor_name in
sway | gnome | kwin | weston) ;;
*)
    echo "desktop.sh: no such compositor: $compositor_name (sway, gnome, kwin or weston)" >&2
    exit 2
    ;;
esac

# A desktop starts helpers of its own that leave their parents (services its
# bus starts, a bus that outlives the process that launched it), and a run
# may be killed before it can end them. As root the run is the first
# process of a process namespace of its own: the kernel ends every process
# left in it when the run ends, and ends the run when this script is killed.
# The namespace has a /proc of its own, for programs that look a process up
# by the id they are told (KWin does its clients'); it is mounted in a mount
# namespace of the run's, over a /proc made private there first, so that it
# reaches no other namespace. (unshare cannot make the whole tree private in
# a chroot, whose root is no mount point.)
if [ "$(id -u)" -eq 0 ] && [ -z "${KVR305_DESKTOP_NAMESPACE:-}" ]; then
    KVR305_DESKTOP_NAMESPACE=1 exec unshare --pid --fork --kill-child --mount --propagation unchanged \
        "$0" "$compositor_name" "$@"
fi
# weston's headless output has no seat: it runs in a window of an X server
# of the run's own instead, whose keyboard and mouse become its seat's
# (KVR305_WESTON_SCALE sets its output's scale, a whole number).
if [ "$compositor_name" = weston ] && [ -z "${KVR305_SCREEN_DISPLAY:-}" ]; then
    export KVR305_SCREEN_DISPLAY=pending
    exec "$(dirname "$0")/../xvfb.sh" --screen 1920x1200x24 "$0" "$compositor_name" "$@"
fi
if [ -n "${KVR305_DESKTOP_NAMESPACE:-}" ]; then
    mount --make-private /proc
    mount -t proc proc /proc
fi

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
trap 'exit 143' TERM INT HUP
mkdir "$runtime/files" "$runtime/home"
log=$runtime/compositor.log

as_user=()
if [ "$(id -u)" -eq 0 ]; then
    user=${KVR305_TEST_USER:-nobody}
    as_user=(runuser -u "$user" --)
fi
chmod 700 "$runtime"

# A bare environment, so that a DISPLAY, WAYLAND_DISPLAY or bus of the
# caller's does not make the compositor a client of another window system
# or another session.
bare=(env -i PATH=/usr/bin:/bin HOME="$runtime/home" XDG_RUNTIME_DIR="$runtime"
    XDG_CONFIG_HOME="$runtime/home/.config" LANG=C.UTF-8)

# GNOME Shell and KWin talk D-Bus: a session bus of this run's own, which root may
# join as well as the compositor's user, since root's test asks the
# compositor for screen grabs, input and scales over it.
session_bus() {
    cat >"$runtime/session-bus.conf" <<CONFIG
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <include>/usr/share/dbus-1/session.conf</include>
  <listen>unix:path=$runtime/bus</listen>
  <policy context="default"><allow user="root"/></policy>
</busconfig>
CONFIG
}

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
gnome)
    # GNOME as Debian installs it, with fractional scales offered (the
    # setting that GNOME's display panel turns on) and its settings in a
    # file of this run's. Its own start-up needs a system bus too: one of
    # its own, on which logind is simply absent, as in a container.
    session_bus
    mkdir -p "$runtime/home/.config/glib-2.0/settings"
    printf '%s\n' '[org/gnome/mutter]' "experimental-features=['scale-monitor-framebuffer']" \
        >"$runtime/home/.config/glib-2.0/settings/keyfile"
    chown -R "${user:-$(id -un)}:" "$runtime"
    "${as_user[@]}" "${bare[@]}" dbus-daemon --session --address="unix:path=$runtime/system-bus" \
        --nofork --nopidfile >>"$log" 2>&1 &
    pids+=($!)
    wait_for "its system bus" socket_in_runtime system-bus
    "${as_user[@]}" "${bare[@]}" GSETTINGS_BACKEND=keyfile DBUS_SYSTEM_BUS_ADDRESS="unix:path=$runtime/system-bus" \
        dbus-run-session --config-file="$runtime/session-bus.conf" -- \
        gnome-shell --headless --wayland --no-x11 --wayland-display=wayland-kvr305 \
        --virtual-monitor 1920x1200 >>"$log" 2>&1 &
    pids=($! "${pids[@]}")
    export DBUS_SESSION_BUS_ADDRESS=unix:path=$runtime/bus
    wait_for "its bus" socket_in_runtime bus
    # Once its shell is up, not merely its Wayland socket.
    wait_for "its shell" gdbus wait --session --timeout 1 org.gnome.Shell.Screenshot
    # The remote desktop that types for the test comes up on its own, later.
    wait_for "its remote desktop" gdbus wait --session --timeout 1 org.gnome.Mutter.RemoteDesktop
    socket_in_runtime wayland-kvr305
    ;;
kwin)
    # KWin as Plasma starts it, on a virtual output. Its binary carries a
    # file capability that an unprivileged user may not take on in a
    # container: a copy of it without one (by the same name, which its
    # platform plugin checks). Its screen grabs and fake input are for
    # Plasma's own tools, which it knows by their desktop entries; the
    # test is none of them, so those checks are off (it still has to tell
    # which program a client is, from that process's entry in /proc).
    session_bus
    cp /usr/bin/kwin_wayland "$runtime/kwin_wayland"
    chown -R "${user:-$(id -un)}:" "$runtime"
    "${as_user[@]}" "${bare[@]}" KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 \
        dbus-run-session --config-file="$runtime/session-bus.conf" -- \
        "$runtime/kwin_wayland" --virtual --width 1920 --height 1200 --socket wayland-kvr305 \
        --no-lockscreen --no-global-shortcuts --no-kactivities >"$log" 2>&1 &
    pids+=($!)
    export DBUS_SESSION_BUS_ADDRESS=unix:path=$runtime/bus
    wait_for "its Wayland socket" socket_in_runtime wayland-kvr305
    wait_for "its bus name" gdbus wait --session --timeout 1 org.kde.KWin
    compositing() {
        gdbus call --session -d org.kde.KWin -o /Compositor -m org.freedesktop.DBus.Properties.GetAll \
            org.kde.kwin.Compositing
    }
    wait_for "its compositing" eval "compositing | grep -q \"'active': <true>\""
    # KWin 6 draws with OpenGL only on a render node, and without OpenGL
    # (as on a machine with no graphics device) offers no screen grabs.
    if compositing | grep -q "'compositingType': <'qpainter'>"; then
        echo "KWin composites without OpenGL here (no render node), and then grabs no screen: not tested" >&2
        exit 77
    fi
    ;;
weston)
    # weston as its own desktop shell, with its XWayland, on the screen of
    # the X server above; its output's scale is fixed at its start.
    scale=${KVR305_WESTON_SCALE:-1}
    export KVR305_SCREEN_DISPLAY=$DISPLAY
    # As the test's own user, root too: its XWayland lets only that user's
    # clients in, and the program, in root's home, may be out of another
    # user's reach.
    as_user=()
    user=$(id -un)
    chown -R "${user:-$(id -un)}:" "$runtime"
    "${as_user[@]}" "${bare[@]}" DISPLAY="$DISPLAY" weston --backend=x11-backend.so --use-pixman \
        --width=$((1920 / scale)) --height=$((1200 / scale)) --scale="$scale" --xwayland --no-config \
        --socket=wayland-kvr305 --log="$log" &
    pids+=($!)
    wait_for "its XWayland's display" grep -q "xserver listening on display" "$log"
    xwayland=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$log" | head -n 1)
    # XWayland starts at its first client.
    wait_for "its XWayland" "${as_user[@]}" env DISPLAY="$xwayland" xdotool getdisplaygeometry
    socket_in_runtime wayland-kvr305
    ;;
esac

export WAYLAND_DISPLAY=$socket KVR305_COMPOSITOR=$compositor_name KVR305_COMPOSITOR_FILES=$runtime/files
# KWin grants its fake input to a client it can tell the program of: one of
# its own user's.
export KVR305_COMPOSITOR_USER=${user:-}
unset DISPLAY
if [ "$compositor_name" = weston ]; then
    # The program is weston's X client.
    export DISPLAY=$xwayland
fi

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

# In the background, so that a signal to end the run is heard at once, not
# after COMMAND has ended.
status=0
"$@" &
pids+=($!)
wait $! || status=$?
if [ $status -ne 0 ]; then
    echo "--- $compositor_name's log:" >&2
    tail -n 30 "$log" >&2
fi
exit $status
