#!/usr/bin/env bash
# The Windows installer under Wine, as a user meets it: installed silently for
# the whole machine, the program started from where its Start-menu shortcut
# points, and removed again the way Apps & features removes it.
#
# Usage: installer.sh WINE INSTALLER ARCH VERSION OTHER SHOW_PICTURE...
#   WINE          runs a Windows program in the prefix under KVR305_WINE_ROOT
#                 and waits for all of Wine (tests/wine/wine.sh)
#   ARCH          win64 or win32: where the installer must put things
#   VERSION       the version the uninstall entry must give
#   OTHER         the other architecture's installer, which must refuse to
#                 install beside this one, or "none"
#   SHOW_PICTURE  a command that starts the program KVR305_PROGRAM names
#                 through KVR305_LAUNCHER and checks its start-up picture
#                 (the screen tests)
#
# An exit status of 0 from Wine proves nothing (a 32-bit installer on a
# 64-bit-only Wine returns 0 and installs nothing): every step is judged by
# what it left behind.
set -euo pipefail
wine=$1 installer=$2 arch=$3 version=$4 other_installer=$5
shift 5
here=$(cd "$(dirname "$0")" && pwd)
source "$here/prefix.sh"

case $arch in
    win64) pe_format=pei-x86-64 program_files='Program Files' view=64
           other_program_files='Program Files (x86)' other_view=32 ;;
    win32) pe_format=pei-i386 program_files='Program Files (x86)' view=32
           other_program_files='Program Files' other_view=64 ;;
    *) fail "unknown architecture $arch" ;;
esac
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\KVR305'

# The installer itself: a program of its architecture with Unicode windows.
objdump -f "$installer" | grep -q "file format $pe_format\$" || fail "$installer is not $pe_format"
imports=$(objdump -p "$installer")
for function in CreateWindowExW CreateDialogParamW SetWindowTextW; do
    grep -qE "\\s$function\$" <<<"$imports" || fail "installer does not import $function"
done
for function in CreateWindowExA CreateDialogParamA SetWindowTextA; do
    grep -qE "\\s$function\$" <<<"$imports" && fail "installer imports the ANSI $function"
done

own_wine_prefix
start_menu="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs"
install_dir="$drive_c/$program_files/KVR305"

# The uninstall entry as reg prints it, from the given view.
read_uninstall_entry() {
    uninstall_entry=$("$wine" reg query "$uninstall_key" /reg:"$1" 2>/dev/null | tr -d '\r')
}

# One value of the entry last read.
registry_value() {
    sed -n "s/^ *$1 *REG_[A-Z_]* *//p" <<<"$uninstall_entry"
}

registry_key_exists() {
    "$wine" reg query "$uninstall_key" /reg:"$1" >/dev/null 2>&1
}

echo "Installing $(basename "$installer")"
cp "$installer" "$drive_c/setup.exe"
"$wine" 'C:\setup.exe' /S || fail "the installer exited with $?"
rm "$drive_c/setup.exe"

# Files: the program and its uninstaller, nothing else.
[ -d "$install_dir" ] || fail "nothing installed in C:\\$program_files\\KVR305"
installed_files() { (cd "$install_dir" && find . -mindepth 1 | sort | tr '\n' ' '); }
[ "$(installed_files)" = "./KVR305.exe ./Uninstall.exe " ] || fail "installed files: $(installed_files)"
objdump -f "$install_dir/KVR305.exe" | grep -q "file format $pe_format\$" || fail "the installed program is not $pe_format"
[ -e "$drive_c/$other_program_files/KVR305" ] && fail "the installer wrote into $other_program_files"

# The shortcut: in the Start menu of all users, pointing at the installed
# program and showing its icon.
link="$start_menu/KVR305.lnk"
[ -f "$link" ] || fail "no shortcut $link"
declare -A shortcut
while IFS='=' read -r key value; do shortcut[$key]=$value; done < <(python3 "$here/shell_link.py" "$link")
program_path="C:\\$program_files\\KVR305\\KVR305.exe"
[ "${shortcut[target]}" = "$program_path" ] || fail "the shortcut points at '${shortcut[target]}'"
[ "${shortcut[icon]}" = "$program_path" ] && [ "${shortcut[icon_index]}" = 0 ] ||
    fail "the shortcut's icon is '${shortcut[icon]}',${shortcut[icon_index]}"
[ "${shortcut[working_dir]}" = "C:\\$program_files\\KVR305" ] ||
    fail "the shortcut starts in '${shortcut[working_dir]}'"

# The uninstall entry, in the registry view of the architecture only.
registry_key_exists "$view" || fail "no uninstall entry in the $view-bit registry view"
registry_key_exists "$other_view" && fail "an uninstall entry in the $other_view-bit registry view"
read_uninstall_entry "$view"
expect_value() {
    local actual
    actual=$(registry_value "$1")
    [ "$actual" = "$2" ] || fail "$1 is '$actual', not '$2'"
}
expect_value DisplayName KVR305
expect_value DisplayVersion "$version"
expect_value Publisher "The KVR305 developers"
expect_value DisplayIcon "$program_path,0"
expect_value InstallLocation "C:\\$program_files\\KVR305"
expect_value UninstallString "\"C:\\$program_files\\KVR305\\Uninstall.exe\""
expect_value NoModify 0x1
expect_value NoRepair 0x1
size_kib=$(( $(registry_value EstimatedSize) ))
actual_kib=$(( ($(stat -c %s "$install_dir/KVR305.exe") + $(stat -c %s "$install_dir/Uninstall.exe") + 1023) / 1024 ))
[ "$size_kib" -ge $((actual_kib - 8)) ] && [ "$size_kib" -le $((actual_kib + 8)) ] ||
    fail "EstimatedSize is $size_kib KiB, the files take $actual_kib KiB"

# The program, started from where the shortcut points.
target_unix=$("$wine" winepath -u "${shortcut[target]}" | tr -d '\r')
[ "$target_unix" -ef "$install_dir/KVR305.exe" ] || fail "the shortcut's target is not the installed program"
# In the folder the shortcut starts it in, as the Start menu does.
(cd "$install_dir" && KVR305_PROGRAM=$target_unix KVR305_LAUNCHER=$wine "$@") ||
    fail "the installed program did not show its start-up picture"
[ "$(installed_files)" = "./KVR305.exe ./Uninstall.exe " ] || fail "after a run the folder holds: $(installed_files)"

# The other architecture's installer would make the same shortcut: it
# refuses, and changes nothing.
if [ "$other_installer" != none ]; then
    other_status=0
    cp "$other_installer" "$drive_c/other-setup.exe"
    "$wine" 'C:\other-setup.exe' /S || other_status=$?
    rm "$drive_c/other-setup.exe"
    [ "$other_status" -ne 0 ] || fail "the other architecture's installer installed beside this one"
    [ -e "$drive_c/$other_program_files/KVR305" ] && fail "the other architecture's installer wrote its folder"
    registry_key_exists "$other_view" && fail "the other architecture's installer wrote its entry"
    [ "$(python3 "$here/shell_link.py" "$link" | sed -n 's/^target=//p')" = "$program_path" ] ||
        fail "the other architecture's installer changed the shortcut"
fi

# Removal as Apps & features does it, with the quiet command it was given.
# The uninstaller copies itself to %TEMP% and returns at once: the runner
# waits for all of Wine, so for the copy too.
quiet_uninstall=$(registry_value QuietUninstallString)
[ "$quiet_uninstall" = "\"C:\\$program_files\\KVR305\\Uninstall.exe\" /S" ] ||
    fail "QuietUninstallString is '$quiet_uninstall'"
echo "Uninstalling"
"$wine" "C:\\$program_files\\KVR305\\Uninstall.exe" /S || fail "the uninstaller exited with $?"

[ -e "$install_dir" ] && fail "C:\\$program_files\\KVR305 is still there: $(ls -A "$install_dir")"
[ -e "$link" ] && fail "the shortcut is still there"
registry_key_exists 64 && fail "the uninstall entry is still in the 64-bit view"
registry_key_exists 32 && fail "the uninstall entry is still in the 32-bit view"
leftovers=$(find "$drive_c" -iname '*kvr305*' 2>/dev/null)
[ -z "$leftovers" ] || fail "left behind: $leftovers"
# What the uninstaller's copy in %TEMP% leaves is NSIS's own empty folder.
temp_files=$(find "$drive_c/users" -path '*/Temp/*' -type f 2>/dev/null)
[ -z "$temp_files" ] || fail "left in Temp: $temp_files"
prefix=$(dirname "$drive_c")
[ -f "$prefix/system.reg" ] || fail "no registry at $prefix"
grep -qi 'kvr305' "$prefix"/*.reg && fail "the registry still names KVR305: $(grep -i kvr305 "$prefix"/*.reg)"
echo "Installed, started and removed cleanly"
