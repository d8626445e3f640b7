#!/usr/bin/env bash
# Builds the Debian package, checks it with lintian, installs it with apt,
# starts the installed program in Xvfb until its window shows, and removes
# the package again. Installing needs root; elsewhere the test is skipped.
set -euo pipefail
build_dir=$1

if [ "$(id -u)" -ne 0 ]; then
    echo "skipped: installing a package needs root"
    exit 77
fi
cd "$build_dir"
rm -f kvr305_*.deb
cpack -G DEB >/dev/null
deb=$(ls kvr305_*.deb)
echo "built $deb"

lintian --fail-on error --tag-display-limit 0 "$deb"

export DEBIAN_FRONTEND=noninteractive
trap 'apt-get remove -y -qq kvr305 >/dev/null' EXIT
apt-get install -y -qq "./$deb" >/dev/null
echo "installed: $(dpkg-query -W -f='${Package} ${Version}' kvr305)"

xvfb-run --auto-servernum --server-args='-screen 0 1920x1200x24 -nolisten tcp' sh -c '
    /usr/bin/KVR305 & program=$!
    window=$(timeout 20 xdotool search --sync --onlyvisible --name "^KVR305f1$")
    shown=$?
    kill $program
    [ $shown -eq 0 ] && echo "the installed KVR305 showed its window ($window)"
    exit $shown'
