#!/usr/bin/env bash
# run_command.sh SOURCE_DIR BUILD_DIR root|newcomer SUITE: a newcomer's first
# command on a fresh Debian of release SUITE: in a copy of the
# bootstrapped root with only git installed, the checkout is cloned and the
# README's run command must build the program and show its window on this
# machine's X server.
#   root:     run as root, it installs what it needs itself; run again, it
#             starts the program again from the same build.
#   newcomer: run as an ordinary user, it names the missing packages and
#             stops; once exactly those are installed it builds and starts.
set -euo pipefail
source "$(dirname "$0")/freshroot.sh"
source_dir=$(realpath "$1")
build_dir=$(realpath "$2")
who=$3
fresh_root_suite=$4
image=$(fresh_root_image "$build_dir")

skip_unless_root_with_image "$image"
if ! commit=$(git -C "$source_dir" rev-parse --short HEAD 2>/dev/null); then
    echo "skipped: $source_dir is not a git checkout, and a newcomer starts from a clone"
    exit $skipped
fi
if [ -n "$(git -C "$source_dir" status --porcelain --untracked-files=no)" ]; then
    echo "note: the clone holds commit $commit; changes not committed are not in it"
fi

work=$(mktemp -d "$(fresh_root_copies "$build_dir")/run.XXXXXX")
root=$work/root
trap clean_up EXIT
# Held while the copy is in use: another image test leaves it alone.
exec {copy_lock}>"$work/in-use"
flock "$copy_lock"

unpack_root "$image" "$root"
# The clone comes from a bundle of the checkout's commit: the checkout may be
# a worktree whose repository lies outside it.
branch=$(git -C "$source_dir" symbolic-ref -q HEAD || true)
git -C "$source_dir" bundle create -q "$root/tmp/kvr305.bundle" HEAD $branch
start_x_server "$work"

install_git() {
    in_root "$root" root "apt-get update -qq && DEBIAN_FRONTEND=noninteractive DEBCONF_NOWARNINGS=yes apt-get install -y -qq git >/dev/null"
}
needs_mirror "installing git in the fresh root" install_git

# start_program USER COMMAND LOG: COMMAND must end by exec'ing the program.
start_program() {
    in_root --exec "$root" "$1" "$2" >"$3" 2>&1 &
    program=$!
    if ! wait_for_window "$program" "$root" 1500; then
        echo "--- output of the run command as $1:" >&2
        cat "$3" >&2
        exit 1
    fi
    kill "$program"
    wait "$program" 2>/dev/null || true
    program=
    check_fonts_installed "$root"
    wait_for_no_window
}

# Holds dpkg's lock and the package lists' lock for a while, as another apt
# or a desktop's updater would.
hold_package_locks() {
    cat >"$root/tmp/hold_locks.pl" <<'PERL'
use Fcntl;
my $whole_file = pack("s s x4 q q i x4", F_WRLCK, 0, 0, 0, 0);
my @held;
for my $file ("/var/lib/dpkg/lock-frontend", "/var/lib/dpkg/lock", "/var/lib/apt/lists/lock") {
    open(my $handle, ">", $file) or die "$file: $!";
    fcntl($handle, F_SETLK, $whole_file) or die "$file: $!";
    push @held, $handle;
}
$| = 1;
print "holding\n";
sleep $ARGV[0];
PERL
    in_root "$root" root "exec perl /tmp/hold_locks.pl $1" >"$work/locks.log" 2>&1 &
    for _ in $(seq 50); do
        grep -q holding "$work/locks.log" && return 0
        sleep 0.2
    done
    echo "could not take the package locks:" >&2
    cat "$work/locks.log" >&2
    exit 1
}

case $who in
root)
    hold_package_locks 20
    start_program root "git clone -q /tmp/kvr305.bundle kvr305 && cd kvr305 && exec scripts/run.sh" "$work/first.log"
    if ! grep -q 'Waiting for another apt' "$work/first.log"; then
        echo "the run command did not wait for the package locks another apt held:" >&2
        cat "$work/first.log" >&2
        exit 1
    fi
    echo "as root on a fresh root, the run command waited for another apt's locks, installed what it needs, built and started KVR305"
    start_program root "cd kvr305 && exec scripts/run.sh" "$work/again.log"
    echo "run again in the same build, it started KVR305 again"

    # The README's install command after the run command: the package made,
    # what it needs installed first, then installed with the line it prints,
    # typed as printed (only apt's question answered); then the install
    # straight from the build folder.
    make_package() {
        in_root "$root" root "cd kvr305 && scripts/package.sh" >"$work/package.log" 2>&1 ||
            { cat "$work/package.log" >&2; return 1; }
    }
    needs_mirror "the install command (scripts/package.sh)" make_package
    printed=$(sed -n 's/^Install it as root with: //p' "$work/package.log")
    if [[ $printed != "apt install "* ]]; then
        echo "the install command printed no apt install line:" >&2
        cat "$work/package.log" >&2
        exit 1
    fi
    echo 'APT::Get::Assume-Yes "true";' >"$root/etc/apt/apt.conf.d/90answer-yes"
    install_printed() {
        in_root "$root" root "cd kvr305 && DEBIAN_FRONTEND=noninteractive $printed" >"$work/apt.log" 2>&1 ||
            { cat "$work/apt.log" >&2; return 1; }
    }
    needs_mirror "the printed $printed" install_printed
    installed=$(in_root "$root" root "dpkg-query -W -f='\${Package} \${Version} \${Status}\n' kvr305 qt6-wayland")
    if [ "$(grep -c ' install ok installed$' <<<"$installed")" -ne 2 ]; then
        echo "after $printed, not both kvr305 and qt6-wayland are installed:" >&2
        echo "$installed" >&2
        exit 1
    fi
    if ! in_root "$root" root "cd kvr305 && cmake --install build" >"$work/install.log" 2>&1 ||
        ! [ -x "$root/usr/local/bin/KVR305" ]; then
        echo "cmake --install build after the run command failed:" >&2
        cat "$work/install.log" >&2
        exit 1
    fi
    echo "then scripts/package.sh, the $printed it printed and cmake --install build all worked"
    ;;
newcomer)
    in_root "$root" root "useradd --create-home --shell /bin/bash newcomer"
    in_root "$root" newcomer "git clone -q /tmp/kvr305.bundle kvr305"
    status=0
    in_root "$root" newcomer "cd kvr305 && exec scripts/run.sh" >"$work/first.log" 2>&1 || status=$?
    packages=$(sed -n 's/^Missing Debian packages: //p' "$work/first.log")
    if [ $status -eq 0 ] || [ -z "$packages" ]; then
        echo "as an ordinary user without the packages, the run command should name them and stop; it exited $status:" >&2
        cat "$work/first.log" >&2
        exit 1
    fi
    command=$(sed -n 's/^Install them as root with: //p' "$work/first.log")
    echo "as an ordinary user, the run command named: $packages"
    echo "and printed the command: $command"
    # What the printed command would install against what the run command
    # itself installs as root, where it leaves recommended packages out.
    would_install() {
        in_root "$root" root "$1" | sed -n 's/^Inst \([^ ]*\).*/\1/p' | sort
    }
    root_installs=$(would_install "apt-get -s install --no-install-recommends $packages")
    printed_installs=$(would_install "${command//apt-get install/apt-get -s install}")
    if [ -z "$root_installs" ] || [ "$printed_installs" != "$root_installs" ]; then
        echo "the printed command would install $(wc -w <<<"$printed_installs") packages, the run command as root $(wc -w <<<"$root_installs"):" >&2
        diff <(echo "$root_installs") <(echo "$printed_installs") >&2 || true
        exit 1
    fi
    echo "both install the same $(wc -w <<<"$root_installs") packages"
    # Typed as printed; only the question apt asks is answered for the user.
    echo 'APT::Get::Assume-Yes "true";' >"$root/etc/apt/apt.conf.d/90answer-yes"
    install_named() {
        in_root "$root" root "DEBIAN_FRONTEND=noninteractive $command >/dev/null"
    }
    needs_mirror "installing the named packages with the printed command" install_named
    start_program newcomer "cd kvr305 && exec scripts/run.sh" "$work/second.log"
    echo "with exactly those installed, it built and started KVR305"
    ;;
*)
    echo "usage: $0 SOURCE_DIR BUILD_DIR root|newcomer SUITE" >&2
    exit 2
    ;;
esac
