#!/usr/bin/env bash
# The portable archive under Wine: unpacked into a folder of the user's
# choosing, its program starts from there, shows its start-up picture and
# leaves the folder as it found it.
#
# Usage: portable.sh WINE ARCHIVE ARCH SHOW_PICTURE...
#   WINE          runs a Windows program in the prefix under KVR305_WINE_ROOT
#                 and waits for all of Wine (tests/wine/wine.sh)
#   ARCH          win64 or win32
#   SHOW_PICTURE  a command that starts the program KVR305_PROGRAM names
#                 through KVR305_LAUNCHER and checks its start-up picture
#                 (the screen tests)
set -euo pipefail
wine=$1 archive=$2 arch=$3
shift 3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/prefix.sh"

case $arch in
    win64) pe_format=pei-x86-64 ;;
    win32) pe_format=pei-i386 ;;
    *) fail "unknown architecture $arch" ;;
esac

# One folder named after the archive, holding the program and its licence.
top=$(basename "$archive" .zip)
listing=$(unzip -Z1 "$archive" | sort | tr '\n' ' ')
[ "$listing" = "$top/KVR305.exe $top/LICENSE.txt " ] || fail "the archive holds: $listing"

own_wine_prefix
# Somewhere no installer would put it, with a space in the name.
unpacked="$drive_c/users/Public/Downloads/Portable programs"
mkdir -p "$unpacked"
unzip -q "$archive" -d "$unpacked"
folder=$unpacked/$top

objdump -f "$folder/KVR305.exe" | grep -q "file format $pe_format\$" || fail "the program is not $pe_format"
licence=$folder/LICENSE.txt
grep -q $'^All rights reserved.\r$' "$licence" || fail "the licence text does not reserve all rights"
copyright=$(sed -n 's/^Copyright: /Copyright /p' "$here/../../packaging/copyright")
grep -qF "$copyright"$'\r' "$licence" || fail "the licence text does not say '$copyright'"

before=$(cd "$folder" && find . -printf '%p %s %T@\n' | sort)
# Started in its own folder, as Explorer starts a program one opens there.
(cd "$folder" && KVR305_PROGRAM=$folder/KVR305.exe KVR305_LAUNCHER=$wine "$@") ||
    fail "the unpacked program did not show its start-up picture"
after=$(cd "$folder" && find . -printf '%p %s %T@\n' | sort)
[ "$before" = "$after" ] || fail "the program changed its folder: $(diff <(echo "$before") <(echo "$after"))"
echo "Unpacked, started, and its folder left as it was"
