#!/usr/bin/env bash
# `cmake --install` lays the program, its desktop entry, its metainfo, its
# manual page and every icon size down where the desktop looks for them.
set -euo pipefail
build_dir=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
DESTDIR=$root cmake --install "$build_dir" --prefix /usr >/dev/null

expected=(
    usr/bin/KVR305
    usr/share/applications/org.kvr305.KVR305.desktop
    usr/share/metainfo/org.kvr305.KVR305.metainfo.xml
    usr/share/man/man1/KVR305.1.gz
    usr/share/doc/kvr305/copyright
    usr/share/doc/kvr305/changelog.Debian.gz
)
for size in 16 32 48 64 128 256; do
    expected+=("usr/share/icons/hicolor/${size}x${size}/apps/org.kvr305.KVR305.png")
done
status=0
for file in "${expected[@]}"; do
    [ -f "$root/$file" ] || { echo "missing: /$file"; status=1; }
done
[ -x "$root/usr/bin/KVR305" ] || { echo "/usr/bin/KVR305 is not executable"; status=1; }
[ $status -eq 0 ] && echo "installed: ${#expected[@]} files where they belong"
exit $status
