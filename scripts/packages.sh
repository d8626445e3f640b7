# Sourced by the set-up scripts: makes sure Debian packages are installed.

# Packages to build the program and its tests, and fonts for its captions.
build_packages=(cmake make g++ qt6-base-dev libgtest-dev libbenchmark-dev fonts-dejavu-core)
# The real-window test: a virtual X server, a mouse driver and X's C library.
screen_test_packages=(xvfb xauth xdotool libxcb1-dev)
# The screen-reader test: a private D-Bus session with the accessibility bus
# and registry, Debian's AT-SPI bindings for its Python, and a screen grab.
accessibility_test_packages=(dbus-daemon at-spi2-core python3-pyatspi gir1.2-atspi-2.0 imagemagick)
# Checks of the build: hardening-check, memcheck, a trace of what the program
# touches, the Windows resource compiler with the headers it preprocesses
# with, the desktop-file and AppStream validators, and the Debian package
# tools.
check_packages=(devscripts valgrind strace
    binutils-mingw-w64-x86-64 gcc-mingw-w64-x86-64-win32 mingw-w64-x86-64-dev
    desktop-file-utils appstream dpkg-dev lintian fakeroot)
# The Windows program: MinGW-w64 with the POSIX thread model for both
# architectures, GoogleTest's source to build its tests with, and Wine for
# 64 and 32 bits to run them (wine32 comes from the i386 architecture).
windows_packages=(g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
    binutils-mingw-w64-x86-64 binutils-mingw-w64-i686 mingw-w64-x86-64-dev mingw-w64-i686-dev
    googletest wine wine64 wine32:i386)
# The Windows downloads: makensis for the installer, and for their tests
# unzip and Python (which reads the Start-menu shortcut).
windows_download_packages=(nsis unzip python3)

ensure_packages() {
    local missing=() package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed' || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing Debian packages: ${missing[*]}" >&2
        echo "Install them with: sudo apt-get install ${missing[*]}" >&2
        exit 1
    fi
    echo "Installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    if printf '%s\n' "${missing[@]}" | grep -q ':i386$' && ! dpkg --print-foreign-architectures | grep -qx i386; then
        dpkg --add-architecture i386
    fi
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}
