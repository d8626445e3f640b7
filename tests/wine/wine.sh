#!/usr/bin/env bash
# Runs a Windows program under Wine in a prefix of its own, made on first use
# and thrown away with --remove, so that nothing outside it is touched: its
# home is a folder beside it (Wine would otherwise write menu entries and
# file associations there), and Mono, Gecko and the menu builder are off.
# So are the drivers of Wine's device buses (HID, USB, Bluetooth), which
# nothing here uses: now and then, on a loaded machine, the driver host that
# starts them crashed in IoCreateDevice as a program started, and once the
# program's window never came.
#
# usage: wine.sh PROGRAM.exe [ARGUMENTS...]   run it, passing its exit status on
#        wine.sh --beside PROGRAM.exe [ARGS]  the same while another program runs
#                                             there: waits for this one alone
#        wine.sh --new                        make a new prefix, removing any old one
#        wine.sh --remove                     end Wine there and delete the prefix
#
# KVR305_WINE_ROOT: the folder for the prefix (default: one under TMPDIR).
# KVR305_WINE_DPI:  the DPI Wine reports to programs (default 96).
set -euo pipefail
root=${KVR305_WINE_ROOT:-${TMPDIR:-/tmp}/kvr305-wine-$(id -u)}
dpi=${KVR305_WINE_DPI:-96}

export WINEPREFIX=$root/prefix
export HOME=$root/home
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;winebus.sys,wineusb.sys,winebth.sys=d"

if [ "${1:-}" = --remove ] || [ "${1:-}" = --new ]; then
    [ -d "$WINEPREFIX" ] && wineserver -k 2>/dev/null || true
    rm -rf "$root"
    [ "$1" = --remove ] && exit 0
fi

mkdir -p "$HOME"
# Tests run side by side: one makes the prefix, the others wait for it.
exec 9>"$root/lock"
flock 9
if [ ! -e "$root/ready" ]; then
    wineboot -i >/dev/null 2>&1
    # Without a window manager to wait for, Wine draws the frames itself and
    # ends its programs at once (managed windows wait 2 s for one on exit).
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
    wineserver -w
    echo 96 >"$root/dpi"
    touch "$root/ready"
fi
if [ "$(cat "$root/dpi")" != "$dpi" ]; then
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
    wineserver -w
    echo "$dpi" >"$root/dpi"
fi
flock -u 9
[ "${1:-}" = --new ] && exit 0

if [ "${1:-}" = --beside ]; then
    shift
    exec wine "$@"
fi

# The program runs as a child so that, once it has ended, Wine's own
# processes can be waited for too: when this script ends, nothing of the
# program is left. A TERM ends all of it. The server goes as soon as its
# last program has (by default it stays 3 s for the next).
wineserver -p0 2>/dev/null || true
wine "$@" &
program=$!
trap 'kill "$program" 2>/dev/null; wineserver -k 2>/dev/null; exit 143' TERM INT
status=0
wait "$program" || status=$?
wineserver -w
exit "$status"
