# Sourced by the tests that start from a just-bootstrapped Debian, as a
# newcomer's machine would be: where the cached image of each release is
# kept, how to unpack a copy of it, run commands in it and see its windows on
# an X server of this machine. Every mount lives in a mount namespace of its
# own, so none can outlive the command that needed it, whatever way that
# command ends.
#
# Each test names the release it bootstraps or uses (bookworm, trixie, ...)
# in fresh_root_suite. Every release comes from the one mirror this
# machine's apt uses for its own release, whichever that is.

fresh_root_suite=
# Exit status ctest reads as "skipped".
skipped=77

fresh_root_image() {
    echo "$1/freshroot/$fresh_root_suite-minbase.tar"
}

# The folder for the copies of that image that the tests unpack, each in a
# work folder of its own: one folder a release, so that making one image
# never touches the copies of another.
fresh_root_copies() {
    echo "$1/freshroot/$fresh_root_suite"
}

# This machine's own release, as apt's sources name it.
host_suite() {
    (. /etc/os-release && echo "${VERSION_CODENAME:-}")
}

# The Debian mirror this machine's apt uses for its own release, from its
# deb822 sources or from sources.list.
host_mirror() {
    local file suite
    suite=$(host_suite)
    [ -n "$suite" ] || return 0
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] || continue
        awk -v suite="$suite" '
            function stanza_end() {
                if (is_deb && has_suite && uri != "") { print uri; found = 1; exit }
                is_deb = 0; has_suite = 0; uri = ""
            }
            /^[[:space:]]*$/ { stanza_end(); next }
            tolower($1) == "types:" { for (i = 2; i <= NF; i++) if ($i == "deb") is_deb = 1 }
            tolower($1) == "suites:" { for (i = 2; i <= NF; i++) if ($i == suite) has_suite = 1 }
            tolower($1) == "uris:" { uri = $2 }
            END { if (!found) stanza_end() }' "$file"
    done
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$file" ] || continue
        awk -v suite="$suite" '
            $1 == "deb" {
                i = 2
                if ($i ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
                if ($(i + 1) == suite) print $i
            }' "$file"
    done
}

mirror_answers() {
    wget -q -O /dev/null --tries=1 --timeout=20 "$1/dists/$fresh_root_suite/Release"
}

# Runs a command up to three times, a pause between tries: for the steps
# that need the package mirror, which a CI run may find briefly unreachable.
with_retries() {
    local try
    for try in 1 2 3; do
        "$@" && return 0
        [ $try -lt 3 ] && sleep 15
    done
    return 1
}

# Ends the test as skipped when the mirror does not answer: a failure is
# then the network's, not the program's.
skip_unless_mirror_answers() {
    local mirror
    mirror=$(host_mirror | head -n 1)
    if [ -z "$mirror" ]; then
        echo "skipped: no Debian mirror for this machine's release ($(host_suite)) in its apt sources"
        exit $skipped
    fi
    if ! with_retries mirror_answers "$mirror"; then
        echo "skipped: the Debian mirror $mirror does not answer for $fresh_root_suite"
        exit $skipped
    fi
}

# Ends the test as skipped unless it runs as root and the image IMAGE is
# there to copy.
skip_unless_root_with_image() {
    if [ "$(id -u)" -ne 0 ]; then
        echo "skipped: a fresh root needs root to unpack and enter"
        exit $skipped
    fi
    if [ ! -f "$1" ]; then
        echo "skipped: no fresh root image; see the test fresh_root_image"
        exit $skipped
    fi
}

# unpack_root IMAGE DIR: a copy of the cached image in DIR, which must not exist.
unpack_root() {
    mkdir "$2"
    tar -xf "$1" -C "$2" --numeric-owner
    mkdir -p -m 1777 "$2/tmp/.X11-unix"
}

# Removes a copy. Nothing is mounted in it outside in_root's namespace;
# --one-file-system guards against that all the same.
remove_root() {
    [ -n "$1" ] && [ -d "$1" ] || return 0
    stop_processes_in "$1"
    rm -rf --one-file-system "$1"
}

# Ends whatever still runs in the copy at DIR (a build cut short leaves its
# compilers behind).
stop_processes_in() {
    local root process
    root=$(readlink -f "$1")
    for process in /proc/[0-9]*; do
        [ "$(readlink "$process/root" 2>/dev/null)" = "$root" ] && kill -KILL "${process#/proc/}" 2>/dev/null
    done
    return 0
}

# in_root [--exec] DIR USER COMMAND: runs the shell command COMMAND in the
# copy at DIR, in USER's home, with /proc, /dev and this machine's X socket
# folder mounted in a mount namespace that ends with it. Every step execs,
# so with --exec, in the background, and a COMMAND that execs too, the
# caller's $! is the program itself.
in_root() {
    local exec=
    if [ "$1" = --exec ]; then
        exec=exec
        shift
    fi
    $exec unshare --mount --propagation private sh -c '
        root=$1 user=$2 command=$3
        if [ "$user" = root ]; then home=/root; set --; else home=/home/$user; set -- --userspec="$user:$user"; fi
        mount -t proc proc "$root/proc" &&
        mount --rbind /dev "$root/dev" &&
        mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix" &&
        exec chroot "$@" "$root" /usr/bin/env -i -C "$home" \
            PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
            HOME="$home" USER="$user" LOGNAME="$user" LANG=C.UTF-8 DISPLAY="$DISPLAY" \
            /bin/bash -c "$command"' sh "$@"
}

# Starts an X server on a display number nobody holds; sets DISPLAY.
start_x_server() {
    local work=$1 number
    # Made here, not by the background job's redirection, which may come
    # after the first look at it.
    : >"$work/display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>>"$work/display" >"$work/xvfb.log" 2>&1 &
    x_server=$!
    for _ in $(seq 100); do
        number=$(head -n 1 "$work/display")
        [ -n "$number" ] && break
        sleep 0.1
    done
    [ -n "$number" ] || { echo "Xvfb did not start:" >&2; cat "$work/xvfb.log" >&2; return 1; }
    export DISPLAY=:$number
}

# wait_for_window PID ROOT SECONDS: waits until the program PID, started in
# the copy at ROOT, shows the window "KVR305f1", and checks that the window
# belongs to a process of that root. Fails when PID ends first.
wait_for_window() {
    local pid=$1 root=$2 seconds=$3 window owner
    for _ in $(seq "$seconds"); do
        window=$(xdotool search --onlyvisible --name '^KVR305f1$' 2>/dev/null | head -n 1) || true
        [ -n "$window" ] && break
        kill -0 "$pid" 2>/dev/null || { echo "it ended before any window showed" >&2; return 1; }
        sleep 1
    done
    [ -n "$window" ] || { echo "no window within $seconds s" >&2; return 1; }
    owner=$(xdotool getwindowpid "$window")
    # Compared as files, not as paths: seen from another mount namespace, a
    # root on any mount but / reads as a path relative to that mount.
    if [ "$(stat -L -c %d:%i "/proc/$owner/root")" != "$(stat -L -c %d:%i "$root")" ]; then
        echo "the window $window belongs to process $owner, which does not run in $root" >&2
        return 1
    fi
    echo "the window KVR305f1 showed on $DISPLAY ($window, process $owner in the fresh root)"
}

# Fails when the copy at DIR has no font: Qt says nothing then and draws
# every caption as empty boxes.
check_fonts_installed() {
    local fonts
    fonts=$(in_root "$1" root "fc-list : family" 2>&1) || true
    if [ -z "$fonts" ] || ! in_root "$1" root "command -v fc-list" >/dev/null; then
        echo "no font in the fresh root for the captions ($fonts)" >&2
        return 1
    fi
}

# Waits until no window "KVR305f1" is left on the X server.
wait_for_no_window() {
    for _ in $(seq 100); do
        xdotool search --name '^KVR305f1$' >/dev/null 2>&1 || return 0
        sleep 0.1
    done
    echo "a window KVR305f1 is still there after its program ended" >&2
    return 1
}

# needs_mirror DESCRIPTION COMMAND...: a step that downloads packages, tried
# three times; when it still fails, the test is skipped if the mirror has
# stopped answering and fails otherwise.
needs_mirror() {
    local description=$1
    shift
    with_retries "$@" && return 0
    skip_unless_mirror_answers
    echo "$description failed" >&2
    exit 1
}

# The tests' exit trap: ends the program and the X server they started and
# removes the copy of the root and the work folder, whatever failed before.
program=
x_server=
clean_up() {
    set +e
    if [ -n "$program" ]; then
        kill "$program" 2>/dev/null
        wait "$program" 2>/dev/null
    fi
    if [ -n "$x_server" ]; then
        kill "$x_server" 2>/dev/null
        wait "$x_server" 2>/dev/null
    fi
    remove_root "$root"
    rm -rf "$work"
}
