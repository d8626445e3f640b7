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

# Whatever the locale: none at all (cron, ssh, a bare root), one that is
# not UTF-8, one that is not installed, or the caller's.
locales=(
    "-u LANG -u LC_ALL -u LC_CTYPE"
    "-u LANG LC_ALL=C"
    "-u LC_ALL -u LC_CTYPE LANG=xx_XX.UTF-8"
    ""
)
for locale in "${locales[@]}"; do
    # env takes every -u before the first assignment.
    unset_locale=() set_locale=()
    for word in $locale; do
        case $word in
        *=*) set_locale+=("$word") ;;
        *) unset_locale+=("$word") ;;
        esac
    done
    where=${locale:-locale as given}
    check "DISPLAY unset, $where" \
        "KVR305: cannot open a display: DISPLAY is not set; start it from a graphical session or set DISPLAY" \
        "${unset_locale[@]}" -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "${set_locale[@]}"
    # A display number that no server on this machine has.
    free=117
    while [ -e "/tmp/.X11-unix/X$free" ] || [ -e "/tmp/.X$free-lock" ]; do free=$((free + 1)); done
    check "no server on the display, $where" \
        "KVR305: cannot open the display \":$free\": is DISPLAY set and the X server running?" \
        "${unset_locale[@]}" -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "${set_locale[@]}" DISPLAY=:$free
    check "unknown window system, $where" \
        'KVR305: cannot start the window system: Could not find the Qt platform plugin "nonsense" in ""' \
        "${unset_locale[@]}" -u WAYLAND_DISPLAY "${set_locale[@]}" QT_QPA_PLATFORM=nonsense DISPLAY=:$free
done
exit $status
