#!/usr/bin/env bash
# install_package.sh BUILD_DIR SUITE: the Debian package built here on a
# fresh Debian of release SUITE: apt installs it with what it depends on (and
# nothing it only recommends) into a copy of the bootstrapped root, and the
# installed /usr/bin/KVR305 shows its window on this machine's X server. This
# machine's own packages are left as they are.
set -euo pipefail
source "$(dirname "$0")/freshroot.sh"
build_dir=$(realpath "$1")
fresh_root_suite=$2
image=$(fresh_root_image "$build_dir")

skip_unless_root_with_image "$image"
debs=("$build_dir"/kvr305_*.deb)
if [ ! -f "${debs[0]}" ]; then
    echo "no package in $build_dir: the test deb_package makes it" >&2
    exit 1
fi
deb=${debs[0]}

work=$(mktemp -d "$(fresh_root_copies "$build_dir")/deb.XXXXXX")
root=$work/root
trap clean_up EXIT
# Held while the copy is in use: another image test leaves it alone.
exec {copy_lock}>"$work/in-use"
flock "$copy_lock"

unpack_root "$image" "$root"
cp "$deb" "$root/tmp/"
install_package() {
    in_root "$root" root "apt-get update -qq && DEBIAN_FRONTEND=noninteractive DEBCONF_NOWARNINGS=yes \
        apt-get install -y -qq --no-install-recommends /tmp/${deb##*/} >/dev/null"
}
needs_mirror "installing ${deb##*/} in the fresh root" install_package
echo "installed in the fresh root: $(in_root "$root" root "dpkg-query -W -f='\${Package} \${Version}' kvr305")"

start_x_server "$work"
in_root --exec "$root" root "exec /usr/bin/KVR305" >"$work/program.log" 2>&1 &
program=$!
if ! wait_for_window "$program" "$root" 60; then
    cat "$work/program.log" >&2
    exit 1
fi
check_fonts_installed "$root"
echo "the installed KVR305 showed its window"
