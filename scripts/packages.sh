# Sourced by the set-up scripts: makes sure Debian packages are installed.

# To build and run the program: the compiler, CMake, Qt's headers and tools
# (qt6-base-dev brings libqt6gui6, which holds Qt's X11 platform plugin and
# the libraries it loads), XKB's part of X's C library, which the program
# asks for a held key's repeats with, Qt's Wayland plugin, and fonts for its
# captions. Without the plugin a Wayland session runs the program through
# XWayland, where most compositors blur a fractional scale and KWin 5.27
# draws the dots of uneven sizes.
run_packages=(cmake make g++ qt6-base-dev libxcb-xkb-dev qt6-wayland fonts-dejavu-core)
# To make the Debian package of a build: CPack reads the program's libraries
# with dpkg-shlibdeps and looks at its files with file.
package_packages=(dpkg-dev file)
# The libraries of the unit tests and the benchmarks.
test_packages=(libgtest-dev libbenchmark-dev)
# The real-window test: a virtual X server, a mouse driver and X's C library.
screen_test_packages=(xvfb xauth xdotool libxcb1-dev)
# The screen-reader tests: a private D-Bus session with the accessibility bus
# and registry, Debian's AT-SPI bindings for its Python, a screen grab, and
# the screen reader itself, Orca, with the X keyboard tools it sets its key
# up with (its speech goes to the test's own server, not to a sound device).
accessibility_test_packages=(dbus-daemon at-spi2-core python3-pyatspi gir1.2-atspi-2.0 imagemagick
    orca x11-xkb-utils)
# The native Wayland test (Qt's Wayland plugin comes with the run
# command's): sway with its screen grab and a virtual keyboard; GNOME Shell
# with D-Bus's bus and GLib's D-Bus tool to set it up with, and the Wayland
# tool that lists what a seat offers; KWin with Plasma's window decoration,
# its display tool, and what the test's client of its fake-input protocol
# is built from.
# kscreen-doctor's package took the name of Plasma 6's library in Debian 13;
# Debian 12's is a Qt 5 program, which reaches KWin through Qt 5's Wayland
# plugin (only recommended, as its Qt 6 one is by the run command).
kscreen_doctor_packages=(libkscreen-bin)
release=$(. /etc/os-release 2>/dev/null && echo "${VERSION_ID:-}")
if [ -n "$release" ] && [ "${release%%.*}" -lt 13 ]; then
    kscreen_doctor_packages=(libkf5screen-bin qtwayland5)
fi
wayland_test_packages=(sway grim wtype gnome-shell dbus-daemon libglib2.0-bin wayland-utils
    kwin-wayland kwin-style-breeze "${kscreen_doctor_packages[@]}" libwayland-bin libwayland-dev
    plasma-wayland-protocols weston xwayland)
# Checks of the build: hardening-check, memcheck, a trace of what the program
# touches, the Windows resource compiler with the headers it preprocesses
# with, the desktop-file and AppStream validators, the Debian package tools,
# debootstrap for the tests on a freshly bootstrapped Debian, and diffoscope,
# which says where two builds that should be identical differ.
check_packages=(devscripts valgrind strace
    binutils-mingw-w64-x86-64 gcc-mingw-w64-x86-64-win32 mingw-w64-x86-64-dev
    desktop-file-utils appstream dpkg-dev lintian fakeroot debootstrap diffoscope)
# The Windows program: CMake and make, MinGW-w64 with the POSIX thread model
# for both architectures, GoogleTest's source to build its tests with and
# the Python the build's test list looks for; then Wine for 64 and 32 bits to
# run them (wine32 comes from the i386 architecture).
windows_build_packages=(cmake make g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
    binutils-mingw-w64-x86-64 binutils-mingw-w64-i686 mingw-w64-x86-64-dev mingw-w64-i686-dev
    googletest python3)
windows_packages=("${windows_build_packages[@]}" wine wine64 wine32:i386)
# The Windows downloads: makensis for the installer, osslsigncode to sign
# them, and for their tests unzip, Python (which reads the Start-menu
# shortcut) and OpenSSL (which makes the test's signing certificate).
windows_download_packages=(nsis osslsigncode unzip python3 openssl)

# The page: Debian's emscripten and node to build it and run the core's
# tests, zip for the archive to host; Chromium to open it (and the
# browsers' tests: Firefox ESR too, and the system's Python that drives
# them), GoogleTest's source for the core's tests in WebAssembly. Chromium
# run by a user other than root needs its setuid sandbox where user
# namespaces are refused (a chroot: the fresh roots).
web_packages=(emscripten nodejs cmake make zip)
web_test_packages=(chromium chromium-sandbox firefox-esr python3 googletest)

ensure_packages() {
    local missing=() package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed' || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing Debian packages: ${missing[*]}" >&2
        # The same install as root gets below, recommended packages left out.
        if printf '%s\n' "${missing[@]}" | grep -q ':i386$' && ! dpkg --print-foreign-architectures | grep -qx i386; then
            echo "Install them as root with: dpkg --add-architecture i386 && apt-get update && apt-get install --no-install-recommends ${missing[*]}" >&2
        else
            echo "Install them as root with: apt-get install --no-install-recommends ${missing[*]}" >&2
        fi
        exit 1
    fi
    echo "Installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    if printf '%s\n' "${missing[@]}" | grep -q ':i386$' && ! dpkg --print-foreign-architectures | grep -qx i386; then
        dpkg --add-architecture i386
    fi
    update_package_lists
    apt-get -o DPkg::Lock::Timeout=$lock_wait install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# Another apt or a desktop's updater may hold the package locks: wait for
# them rather than fail, up to a quarter of an hour. apt waits for dpkg's
# lock when told to, but not for the package lists' lock, so an update that
# finds that one held is tried again.
lock_wait=900
update_package_lists() {
    local waited=0 errors
    until errors=$(LC_ALL=C apt-get -o DPkg::Lock::Timeout=$lock_wait update -qq 2>&1 >/dev/null); do
        if ! grep -q 'Could not get lock' <<<"$errors" || [ $waited -ge $lock_wait ]; then
            echo "$errors" >&2
            return 1
        fi
        [ $waited -eq 0 ] && echo "Waiting for another apt to release the package lists"
        sleep 5
        waited=$((waited + 5))
    done
    [ -z "$errors" ] || echo "$errors" >&2
}
