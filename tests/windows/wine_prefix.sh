# Sourced by the Windows tests: a throw-away Wine prefix for one test.
#
# new_wine_prefix makes a fresh 64-bit prefix (it runs 32-bit programs too)
# under a temporary folder that is removed, with Wine's server, when the
# test ends. HOME points there as well: Wine would otherwise put menu entries
# and file associations into the real home, and winemenubuilder, which
# writes them, is switched off anyway.
new_wine_prefix() {
    wine_scratch=$(mktemp -d)
    trap 'wineserver -k 2>/dev/null || true; rm -rf "$wine_scratch"' EXIT
    export HOME=$wine_scratch/home WINEPREFIX=$wine_scratch/prefix WINEARCH=win64
    export WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=;winemenubuilder.exe=d'
    mkdir -p "$HOME"
    wineboot --init >/dev/null 2>&1
    # Without a window manager Wine waits for one on exit and draws no frame:
    # let it manage its windows itself.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
    wineserver -w
    [ -d "$WINEPREFIX/drive_c/windows/syswow64" ] || { echo "FAIL: Wine made no prefix" >&2; exit 1; }
}
