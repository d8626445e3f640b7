#!/usr/bin/env bash
# The page's Debian package and zip: the package built with cpack, checked
# with lintian as the desktop program's is, installed into a root of its
# own, where the page opens from /usr/share/kvr305/web/ in Chromium; the zip
# unpacked and its folder served over HTTP on the loopback, where the page
# opens too. Both hold the page this build made.
#
#   package_test.sh BUILD ZIP PAGE_TEST REFERENCE_COLOURS
set -euo pipefail
build_dir=$1 zip=$2 page_test=$3 reference=$4

scratch=$(mktemp -d)
server=
cleanup() {
    [ -n "$server" ] && kill "$server" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT

cd "$build_dir"
rm -f kvr305-web_*.deb
cpack -G DEB >/dev/null
deb=$(ls kvr305-web_*_all.deb)
echo "built $deb"
# lintian leaves files of its own in the temporary folder.
mkdir "$scratch/lintian"
TMPDIR=$scratch/lintian lintian --fail-on error --tag-display-limit 0 "$deb"
echo "lintian found no error"
[ "$(dpkg-deb -f "$deb" Architecture)" = all ] || { echo "$deb is not Architecture: all" >&2; exit 1; }

# Installed as dpkg installs it, into an empty root with a database of its own.
root=$scratch/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
dpkg --root="$root" --log=/dev/null --force-not-root --force-bad-path -i "$deb" >/dev/null
installed=$root/usr/share/kvr305/web/index.html
cmp "$installed" web/page/index.html
dpkg --root="$root" -L kvr305-web | sort >"$scratch/files"
echo "installed: $(grep -c . "$scratch/files") paths"
/usr/bin/python3 "$page_test" chromium 1 1 "$installed" "$reference"

# The zip: one folder, the page in it, served as any static server would.
mkdir "$scratch/site"
(cd "$scratch/site" && unzip -q "$zip")
[ "$(cd "$scratch/site" && find . -type f)" = ./kvr305-web/index.html ] ||
    { echo "$zip holds more or less than kvr305-web/index.html" >&2; exit 1; }
cmp "$scratch/site/kvr305-web/index.html" web/page/index.html
exec 3< <(cd "$scratch/site" && exec python3 -u -c '
import http.server, sys
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), http.server.SimpleHTTPRequestHandler)
print(server.server_address[1], flush=True)
sys.stderr = open("/dev/null", "w")
server.serve_forever()')
server=$!
read -r -t 30 port <&3
/usr/bin/python3 "$page_test" chromium 1 1 "http://127.0.0.1:$port/kvr305-web/index.html" "$reference"
