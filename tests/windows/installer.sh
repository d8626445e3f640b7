#!/usr/bin/env bash
# The Windows installer under Wine, as a user meets it: installed silently for
# the whole machine, the program started from where its Start-menu shortcut
# points; installing and removing refused while the program runs or its file
# is in use; upgraded to the next version (signed) and repaired; a downgrade
# refused unless asked for; moved to a folder of the user's with /D=, then
# upgraded there by hand, to its Finish page's "Run KVR305"; a move whose
# old copy cannot be removed refused; removed the way Apps & features
# removes it; then all of it again for one user only, chosen on the page
# "Choose Users" and as a user without administrator rights gets it; Cancel
# in the installer and the uninstaller; and every refusal to a user without
# administrator rights of a copy for every user.
#
# Usage: installer.sh WINE INSTALLER ARCH VERSION OTHER HELPER NEXT CERTIFICATE SHOW_PICTURE...
#   WINE          runs a Windows program in the prefix under KVR305_WINE_ROOT
#                 and waits for all of Wine (tests/wine/wine.sh)
#   ARCH          win64 or win32: where the installer must put things
#   VERSION       the version the uninstall entry must give
#   OTHER         the other architecture's installer, which must refuse to
#                 install beside this one, or "none"
#   HELPER        tests/windows/desktop_helper.exe of this architecture
#   NEXT          the installer of the same program one version on
#   CERTIFICATE   the certificate NEXT and the programs in it are signed with
#   SHOW_PICTURE  a command that starts the program KVR305_PROGRAM names
#                 through KVR305_LAUNCHER and checks its start-up picture
#                 (the screen tests)
#
# An exit status of 0 from Wine proves nothing (a 32-bit installer on a
# 64-bit-only Wine returns 0 and installs nothing): every step is judged by
# what it left behind.
set -euo pipefail
wine=$1 installer=$2 arch=$3 version=$4 other_installer=$5 helper=$6 next_installer=$7 certificate=$8
shift 8
here=$(cd "$(dirname "$0")" && pwd)
source "$here/prefix.sh"

case $arch in
    win64) pe_format=pei-x86-64 program_files='Program Files' view=64
           other_program_files='Program Files (x86)' other_view=32 ;;
    win32) pe_format=pei-i386 program_files='Program Files (x86)' view=32
           other_program_files='Program Files' other_view=64 ;;
    *) fail "unknown architecture $arch" ;;
esac
uninstall_path='Software\Microsoft\Windows\CurrentVersion\Uninstall'
uninstall_key="HKLM\\$uninstall_path\\KVR305"

# The installer itself: a program of its architecture with Unicode windows.
objdump -f "$installer" | grep -q "file format $pe_format\$" || fail "$installer is not $pe_format"
imports=$(objdump -p "$installer")
for function in CreateWindowExW CreateDialogParamW SetWindowTextW; do
    grep -qE "\\s$function\$" <<<"$imports" || fail "installer does not import $function"
done
for function in CreateWindowExA CreateDialogParamA SetWindowTextA; do
    grep -qE "\\s$function\$" <<<"$imports" && fail "installer imports the ANSI $function"
done

# Administrators confirm, anyone else runs it as they are: the installer and
# the uninstaller ask Windows for the highest rights the user has.
execution_level() { grep -ao 'requestedExecutionLevel level="[A-Za-z]*"' "$1" | head -n 1; }
[ "$(execution_level "$installer")" = 'requestedExecutionLevel level="highestAvailable"' ] ||
    fail "the installer asks for '$(execution_level "$installer")'"

own_wine_prefix
start_menu="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs"
install_dir="$drive_c/$program_files/KVR305"
# Where a copy for one user goes.
windows_folder() { "$wine" cmd /c echo "%$1%" | tr -d '\r'; }
local_app_data=$(windows_folder LOCALAPPDATA)
user_folder="$local_app_data\\Programs\\KVR305"
user_install_dir="$("$wine" winepath -u "$local_app_data" | tr -d '\r')/Programs/KVR305"

# The uninstall entry from the given view, as reg query prints it, but read
# from reg export's UTF-16 file: reg query prints in a code page that has
# not every character a folder's name may have.
read_uninstall_entry() {
    rm -f "$drive_c/entry.reg"
    uninstall_entry=
    "$wine" reg export "$uninstall_key" 'C:\entry.reg' /reg:"$1" /y >/dev/null 2>&1 || return 0
    uninstall_entry=$(python3 -c 'import re, sys
for line in open(sys.argv[1], encoding="utf-16").read().splitlines():
    text = re.fullmatch(r"\"(.*)\"=\"(.*)\"", line)
    number = re.fullmatch(r"\"(.*)\"=dword:([0-9a-f]{8})", line)
    if text:
        print("    %s    REG_SZ    %s" % (text[1], re.sub(r"\\(.)", r"\1", text[2])))
    elif number:
        print("    %s    REG_DWORD    0x%x" % (number[1], int(number[2], 16)))' "$drive_c/entry.reg")
    rm -f "$drive_c/entry.reg"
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
expect_value Architecture "$arch"
expect_value NoModify 0x1
expect_value NoRepair 0x1
size_kib=$(( $(registry_value EstimatedSize) ))
actual_kib=$(( ($(stat -c %s "$install_dir/KVR305.exe") + $(stat -c %s "$install_dir/Uninstall.exe") + 1023) / 1024 ))
[ "$size_kib" -ge $((actual_kib - 8)) ] && [ "$size_kib" -le $((actual_kib + 8)) ] ||
    fail "EstimatedSize is $size_kib KiB, the files take $actual_kib KiB"

# The uninstaller says what it is, in Explorer and in the UAC prompt.
# version_string FILE KEY VALUE: whether its version resource has that
# entry (the value begins on a 4-byte boundary after the key).
version_string() {
    python3 -c 'import re, sys
key, value = (text.encode("utf-16-le") for text in sys.argv[2:4])
sys.exit(not re.search(re.escape(key) + b"\0\0(\0\0)?" + re.escape(value + b"\0\0"), open(sys.argv[1], "rb").read()))' "$@"
}
version_string "$install_dir/Uninstall.exe" FileDescription "KVR305 Uninstaller" ||
    fail "the uninstaller does not describe itself as the uninstaller"
[ "$(execution_level "$install_dir/Uninstall.exe")" = 'requestedExecutionLevel level="highestAvailable"' ] ||
    fail "the uninstaller asks for '$(execution_level "$install_dir/Uninstall.exe")'"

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

# The uninstaller does its work where it is, so that its status reaches
# whoever started it: no _?= needed.
quiet_uninstall=$(registry_value QuietUninstallString)
[ "$quiet_uninstall" = "\"C:\\$program_files\\KVR305\\Uninstall.exe\" /S" ] ||
    fail "QuietUninstallString is '$quiet_uninstall'"

# Beside a program that runs in the prefix: the runner waits for that one
# program alone, and so passes its status on.
beside() { "$wine" --beside "$@"; }
expect_status() {
    local expected=$1 status=0
    shift
    beside "$@" || status=$?
    [ "$status" -eq "$expected" ] || fail "$* ended with status $status, not $expected"
}
# All that installing or removing could change.
installed_state() {
    (cd "$drive_c" && find "${install_dir#"$drive_c/"}" "${start_menu#"$drive_c/"}" -type f -print0 2>/dev/null |
        sort -z | xargs -0 -r sha256sum)
    beside reg query "$uninstall_key" /reg:"$view" 2>/dev/null | tr -d '\r'
}
# NSIS ends its window's caption with a space.
window_of() { timeout 60 xdotool search --sync --onlyvisible --name "^$1 ?\$" | head -n 1; }
start_installed_program() {
    beside "$program_path" &
    program_pid=$!
    program_window=$(window_of KVR305f1) || fail "the installed program showed no window"
}
# Waits up to a minute for a process of this script to end; its status.
wait_for() {
    local waited=0
    while kill -0 "$1" 2>/dev/null; do
        [ $waited -lt 600 ] || fail "$2 did not end"
        sleep 0.1
        waited=$((waited + 1))
    done
    wait "$1"
}
# Closed as from the taskbar; its status 0 says it ran on unharmed.
end_installed_program() {
    xdotool search --name '^KVR305f1$' | grep -qx "$program_window" || fail "the program's window is gone"
    beside "$helper" close KVR305f1 >/dev/null || fail "no KVR305f1 window to close"
    local status=0
    wait_for "$program_pid" KVR305 || status=$?
    [ "$status" -eq 0 ] || fail "the program ended with status $status"
}
cp "$installer" "$drive_c/setup.exe"
cp "$next_installer" "$drive_c/next-setup.exe"

echo "Installing and uninstalling while KVR305 runs"
start_installed_program
before=$(installed_state)
expect_status 3 'C:\setup.exe' /S
expect_status 3 'C:\next-setup.exe' /S
expect_status 3 "$helper" run 'C:\setup.exe /S /D=C:\Elsewhere\KVR305'
expect_status 3 "$helper" run "$quiet_uninstall"
expect_status 3 "C:\\$program_files\\KVR305\\Uninstall.exe" /S
after=$(installed_state)
[ "$after" = "$before" ] || fail "changed while KVR305 ran: $(diff <(echo "$before") <(echo "$after"))"
end_installed_program

echo "Installing and uninstalling while another program has KVR305.exe open"
coproc lock { beside "$helper" lock "$program_path"; }
lock_pid=$lock_PID
read -r -t 60 locked <&"${lock[0]}" && [ "${locked%$'\r'}" = locked ] || fail "the helper did not open the program"
before=$(installed_state)
expect_status 2 'C:\next-setup.exe' /S
expect_status 2 "$helper" run "$quiet_uninstall"
# A move whose old copy cannot be removed: refused, nothing installed in
# the new folder, the old copy as it was.
expect_status 2 "$helper" run 'C:\setup.exe /S /D=C:\Elsewhere\KVR305'
[ -e "$drive_c/Elsewhere" ] && fail "the failed move wrote into C:\\Elsewhere: $(find "$drive_c/Elsewhere")"
after=$(installed_state)
[ "$after" = "$before" ] || fail "changed while the program was in use: $(diff <(echo "$before") <(echo "$after"))"
# Its input ends: it lets go of the file and ends.
exec {lock[1]}>&-
wait "$lock_pid" || fail "the helper holding the program ended with $?"

# Installed for every user: not installed for one over it, and neither
# updated nor removed by a user without administrator rights (Wine's user
# is an administrator: the helper starts them with a token that is not).
echo "Installing for one user, and without administrator rights, over the copy for every user"
before=$(installed_state)
expect_status 2 'C:\setup.exe' /S /CurrentUser
expect_status 2 "$helper" standard 'C:\next-setup.exe /S'
expect_status 2 "$helper" standard "$quiet_uninstall"
after=$(installed_state)
[ "$after" = "$before" ] || fail "changed: $(diff <(echo "$before") <(echo "$after"))"
[ -e "$user_install_dir" ] &&
    fail "a per-user copy was installed beside the one for every user"

# The next version over this one: the program replaced, one entry that
# gives the new version.
next_version=$(sed -E 's/.*KVR305-([0-9.]+)-win(32|64)-setup\.exe$/\1/' <<<"$next_installer")
has_version() { version_string "$1" ProductVersion "$2"; }
echo "Upgrading to $next_version"
expect_status 0 'C:\next-setup.exe' /S
has_version "$install_dir/KVR305.exe" "$next_version" || fail "the upgrade left the program of another version"
[ "$(installed_files)" = "./KVR305.exe ./Uninstall.exe " ] || fail "after the upgrade: $(installed_files)"
read_uninstall_entry "$view"
expect_value DisplayVersion "$next_version"
entries=$(beside reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s /reg:"$view" | tr -d '\r' |
    grep -c 'DisplayName .*KVR305') || true
[ "$entries" -eq 1 ] || fail "$entries uninstall entries name KVR305"
# Signed, every program of it, and the installer too.
signed() {
    osslsigncode verify -in "$1" -CAfile "$certificate" >/dev/null 2>&1 || fail "$1 is not signed with $certificate"
}
signed "$next_installer"
signed "$install_dir/KVR305.exe"
signed "$install_dir/Uninstall.exe"

echo "Repairing: the same version again brings back a lost program"
rm "$install_dir/KVR305.exe"
expect_status 0 'C:\next-setup.exe' /S
has_version "$install_dir/KVR305.exe" "$next_version" || fail "the repair did not bring the program back"

# An older version over a newer one: refused with its own status, nothing
# changed, unless asked for.
echo "Downgrading to $version"
before=$(installed_state)
expect_status 4 'C:\setup.exe' /S
[ "$(installed_state)" = "$before" ] || fail "the refused downgrade changed: $(diff <(echo "$before") <(echo "$(installed_state)"))"
expect_status 0 'C:\setup.exe' /S /ALLOWDOWNGRADE
has_version "$install_dir/KVR305.exe" "$version" || fail "/ALLOWDOWNGRADE did not put $version back"
read_uninstall_entry "$view"
expect_value DisplayVersion "$version"

# Given another folder with /D= (last, unquoted, as the README says), the
# installed copy moves there: the old folder goes, one entry and one
# shortcut name the new one.
custom_folder='C:\Some Path\Ünï'
echo "Moving to $custom_folder"
old_install_dir=$install_dir
# As typed at a command prompt: Wine would quote an argument with spaces.
expect_status 0 "$helper" run "C:\\setup.exe /S /D=$custom_folder"
[ -e "$old_install_dir" ] && fail "the old folder is still there: $(ls -A "$old_install_dir")"
install_dir=$(cd "$("$wine" winepath -u "$custom_folder" | tr -d '\r')" && pwd -P) || fail "nothing in $custom_folder"
program_path="$custom_folder\\KVR305.exe"
[ "$(installed_files)" = "./KVR305.exe ./Uninstall.exe " ] || fail "in $custom_folder: $(installed_files)"
read_uninstall_entry "$view"
expect_value InstallLocation "$custom_folder"
expect_value QuietUninstallString "\"$custom_folder\\Uninstall.exe\" /S"
[ "$(python3 "$here/shell_link.py" "$link" | sed -n 's/^target=//p')" = "$program_path" ] ||
    fail "the shortcut does not point into $custom_folder"

# By hand, as a user would, upgrading where KVR305 is: told that KVR305
# runs, Retry while it still does, Retry once it has ended; the folder page
# proposing the folder KVR305 is in; the product's own name and version at
# the foot of the pages; the Finish page's "Run KVR305" checked, and KVR305
# started by Finish through the desktop's shell, not by the installer.
echo "Upgrading by hand in $custom_folder while KVR305 runs"
controls() { beside "$helper" controls "$1" | tr -d '\r'; }
wait_for_control() {
    local caption=$1 control=$2 waited=0
    until controls "$caption" 2>/dev/null | grep -qxF "$control"; do
        [ $waited -lt 60 ] || fail "no control '$control' in '$caption': $(controls "$caption")"
        sleep 1
        waited=$((waited + 1))
    done
}
# Typed at the window once it has the X focus and Wine has activated it
# (on a busy machine that comes later, and a key typed between goes
# nowhere); pressed_window is the one it went to. Without a window manager
# Wine takes the X focus given from outside for no activation at all (it
# waits for the manager's WM_TAKE_FOCUS): a window it did not bring to the
# front itself, as when KVR305's own window came up after the installer's
# box, gets there only as a click would bring it, which the helper does.
press_in() {
    local caption=$1 key=$2 tries=0 windows in_front
    pressed_window=${3:-$(window_of "$caption")} || fail "no window '$caption'"
    until [ "$(xdotool getwindowfocus)" = "$pressed_window" ] && beside "$helper" foreground "$caption" >/dev/null 2>&1; do
        if [ $tries -ge 100 ]; then
            in_front=another
            beside "$helper" foreground "$caption" >/dev/null 2>&1 && in_front=it
            fail "window '$caption' does not take the focus: X has it on '$(xdotool getwindowfocus getwindowname 2>&1)'," \
                "Windows has $in_front in front"
        fi
        # With none named, each window of the caption in turn: a message
        # box and the installer's own window may both be up, and only the
        # one Windows has put in front takes the key.
        if [ -z "${3:-}" ]; then
            windows=($(xdotool search --onlyvisible --name "^$caption ?\$"))
            [ ${#windows[@]} -eq 0 ] || pressed_window=${windows[tries % ${#windows[@]}]}
        fi
        xdotool windowfocus "$pressed_window" 2>/dev/null || true
        beside "$helper" activate "$caption" >/dev/null 2>&1 || true
        sleep 0.1
        tries=$((tries + 1))
    done
    sleep 0.3
    xdotool key "$key"
}
press_enter_in() { press_in "$1" Return; }
start_installed_program
beside 'C:\next-setup.exe' &
setup_pid=$!
running_message='Static|0|KVR305 is running. Close it and press Retry.'
wait_for_control 'KVR305 Setup' "$running_message"
controls 'KVR305 Setup' | grep -qx 'Button|0|&Retry' || fail "no Retry: $(controls 'KVR305 Setup')"
controls 'KVR305 Setup' | grep -qx 'Button|0|Cancel' || fail "no Cancel: $(controls 'KVR305 Setup')"
# A look at KVR305 first, as the box asks about it: the box is behind.
beside "$helper" activate KVR305f1 >/dev/null || fail "KVR305's window would not come to the front"
press_enter_in 'KVR305 Setup'
# Asked again, in a new message box.
timeout 30 sh -c 'while [ "$(xdotool search --onlyvisible --name "^KVR305 Setup$" | head -n 1)" = "$1" ]; do sleep 0.2; done' \
    - "$pressed_window" || fail "Retry while KVR305 runs did not ask again"
wait_for_control 'KVR305 Setup' "$running_message"
end_installed_program
press_enter_in 'KVR305 Setup'
wait_for_control 'KVR305 Setup' 'Static|0|KVR305 '"$next_version"
controls 'KVR305 Setup' | grep -qi nullsoft && fail "the pages still name Nullsoft: $(controls 'KVR305 Setup')"
controls 'KVR305 Setup' | grep -qxF "Edit|0|$custom_folder" ||
    fail "the folder page does not propose $custom_folder: $(controls 'KVR305 Setup')"
press_enter_in 'KVR305 Setup'
# The Finish page, "Run KVR305" checked: Finish ends the installer with 0
# and KVR305 is started by the desktop's shell; then closed.
finish_and_run() {
    local setup_status=0 parent
    wait_for_control 'KVR305 Setup' 'Button|1|Run KVR305'
    press_enter_in 'KVR305 Setup'
    wait_for "$setup_pid" "the installer" || setup_status=$?
    [ "$setup_status" -eq 0 ] || fail "the installer ended with status $setup_status"
    window_of KVR305f1 >/dev/null || fail "Finish did not start KVR305"
    parent=$(beside "$helper" parent KVR305f1 | tr -d '\r') || fail "no parent for KVR305"
    [ "${parent,,}" = explorer.exe ] || fail "KVR305 was started by $parent, not by the desktop's shell"
    beside "$helper" close KVR305f1 >/dev/null
    timeout 30 sh -c 'while xdotool search --name "^KVR305f1\$" >/dev/null; do sleep 0.5; done' ||
        fail "the started KVR305 did not end"
}
finish_and_run
has_version "$install_dir/KVR305.exe" "$next_version" || fail "the upgrade by hand left another version"
[ "$(installed_files)" = "./KVR305.exe ./Uninstall.exe " ] || fail "after the upgrade by hand: $(installed_files)"
read_uninstall_entry "$view"
expect_value DisplayVersion "$next_version"
expect_value InstallLocation "$custom_folder"

# Nothing of KVR305 in the prefix, and nothing at all in the temporary
# folder (the runner's own files aside): no file, no folder.
nothing_left() {
    local leftovers temp_entries
    leftovers=$(find "$drive_c" -iname '*kvr305*' 2>/dev/null)
    [ -z "$leftovers" ] || fail "left behind: $leftovers"
    temp_entries=$(find "$drive_c/users" -path '*/Temp/*' 2>/dev/null)
    [ -z "$temp_entries" ] || fail "left in Temp: $temp_entries"
    prefix=$(dirname "$drive_c")
    [ -f "$prefix/system.reg" ] || fail "no registry at $prefix"
    grep -qi 'kvr305' "$prefix"/*.reg && fail "the registry still names KVR305: $(grep -i kvr305 "$prefix"/*.reg)"
    return 0
}

# Removal as Apps & features does it, with the quiet command it was given.
# The uninstaller leaves the removal of itself and its folder to the command
# interpreter once it has ended: the runner waits for all of Wine, so for
# that too.
echo "Uninstalling"
read_uninstall_entry "$view"
"$wine" "$helper" run "$(registry_value QuietUninstallString)" || fail "the uninstaller exited with $?"
[ -e "$install_dir" ] && fail "$custom_folder is still there: $(ls -A "$install_dir")"
[ -e "$link" ] && fail "the shortcut is still there"
registry_key_exists 64 && fail "the uninstall entry is still in the 64-bit view"
registry_key_exists 32 && fail "the uninstall entry is still in the 32-bit view"
nothing_left

# For one user only, chosen by an administrator and as one without
# administrator rights gets it: in their own programs folder, their own
# Start menu and HKCU; upgraded in place; refused while KVR305 runs, beside
# the other architecture's KVR305, and for all users over it.
echo "Installing for the current user only"
program_path="$user_folder\\KVR305.exe"
install_dir=$user_install_dir
start_menu="$("$wine" winepath -u "$(windows_folder APPDATA)" | tr -d '\r')/Microsoft/Windows/Start Menu/Programs"
link="$start_menu/KVR305.lnk"
uninstall_key="HKCU\\$uninstall_path\\KVR305"
# KVR305 of this version installed for this user alone, and nothing for all.
expect_installed_for_user() {
    [ "$(installed_files)" = "./KVR305.exe ./Uninstall.exe " ] || fail "in $user_folder: $(installed_files)"
    [ -e "$drive_c/$program_files/KVR305" ] && fail "a per-user install wrote into $program_files"
    [ -e "$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/KVR305.lnk" ] &&
        fail "a per-user install made a shortcut for all users"
    [ "$(python3 "$here/shell_link.py" "$link" | sed -n 's/^target=//p')" = "$program_path" ] ||
        fail "no shortcut in the user's Start menu to $program_path"
    beside reg query "HKLM\\$uninstall_path\\KVR305" /reg:"$view" >/dev/null 2>&1 && fail "a per-user install wrote to HKLM"
    read_uninstall_entry "$view"
    expect_value InstallLocation "$user_folder"
    expect_value DisplayVersion "$1"
    expect_value Architecture "$arch"
    expect_value UninstallString "\"$user_folder\\Uninstall.exe\""
    expect_value QuietUninstallString "\"$user_folder\\Uninstall.exe\" /S"
}
# Cancel, then Yes to "Are you sure …?": in the message box, the other
# window of the program's caption.
cancel_in() {
    local caption=$1 question=$2 main box
    main=$(window_of "$caption") || fail "no window '$caption'"
    press_in "$caption" Escape "$main"
    wait_for_control "$caption" "Static|0|$question"
    box=$(timeout 30 sh -c 'until xdotool search --onlyvisible --name "^$1 ?\$" | grep -vx "$2"; do sleep 0.2; done' \
        - "$caption" "$main" | head -n 1) || fail "no question '$question'"
    press_in "$caption" Return "$box"
}

# An administrator with nothing installed is asked for whom; Cancel there
# ends the installer with NSIS's status 1 and nothing installed.
echo "Cancel on the page Choose Users"
beside 'C:\setup.exe' &
setup_pid=$!
wait_for_control 'KVR305 Setup' 'Button|1|&Anyone who uses this computer'
controls 'KVR305 Setup' | grep -qx 'Button|0|Only for &me' || fail "no choice for one user: $(controls 'KVR305 Setup')"
cancel_in 'KVR305 Setup' 'Are you sure you want to quit KVR305 Setup?'
setup_status=0
wait_for "$setup_pid" "the cancelled installer" || setup_status=$?
[ "$setup_status" -eq 1 ] || fail "the cancelled installer ended with status $setup_status, not 1"
nothing_left

echo "Choosing 'Only for me' on the page Choose Users"
beside 'C:\setup.exe' &
setup_pid=$!
wait_for_control 'KVR305 Setup' 'Button|1|&Anyone who uses this computer'
press_in 'KVR305 Setup' alt+m
wait_for_control 'KVR305 Setup' 'Button|1|Only for &me'
press_enter_in 'KVR305 Setup'
wait_for_control 'KVR305 Setup' "Edit|0|$user_folder"
press_enter_in 'KVR305 Setup'
finish_and_run
expect_installed_for_user "$version"

# Cancel on the uninstaller's first page: status 1, nothing removed.
echo "Cancel in the uninstaller"
before=$(installed_state)
beside "$user_folder\\Uninstall.exe" &
setup_pid=$!
wait_for_control 'KVR305 Uninstall' 'Button|0|&Uninstall'
cancel_in 'KVR305 Uninstall' 'Are you sure you want to quit without removing KVR305?'
setup_status=0
wait_for "$setup_pid" "the cancelled uninstaller" || setup_status=$?
[ "$setup_status" -eq 1 ] || fail "the cancelled uninstaller ended with status $setup_status, not 1"
[ "$(installed_state)" = "$before" ] || fail "the cancelled uninstaller changed: $(diff <(echo "$before") <(echo "$(installed_state)"))"

# A user without administrator rights removes their own copy, is refused
# one for every user, and gets one for themselves without asking.
echo "Without administrator rights, for the current user"
"$wine" "$helper" standard "\"$user_folder\\Uninstall.exe\" /S" ||
    fail "the per-user uninstaller without administrator rights exited with $?"
nothing_left
expect_status 2 "$helper" standard 'C:\setup.exe /S /AllUsers'
nothing_left
expect_status 0 "$helper" standard 'C:\setup.exe /S'
expect_installed_for_user "$version"
# The same for an administrator who asks for it: a repair.
expect_status 0 'C:\setup.exe' /S /CurrentUser
expect_installed_for_user "$version"

if [ "$other_installer" != none ]; then
    cp "$other_installer" "$drive_c/other-setup.exe"
    before=$(installed_state)
    expect_status 2 'C:\other-setup.exe' /S
    expect_status 2 'C:\other-setup.exe' /S /CurrentUser
    [ "$(installed_state)" = "$before" ] || fail "the other architecture's installer changed the per-user KVR305"
    [ -e "$drive_c/$other_program_files/KVR305" ] && fail "the other architecture's installer wrote its folder"
    rm "$drive_c/other-setup.exe"
fi

echo "Installing and uninstalling for the current user while KVR305 runs"
start_installed_program
before=$(installed_state)
expect_status 3 'C:\next-setup.exe' /S
expect_status 3 "$user_folder\\Uninstall.exe" /S
[ "$(installed_state)" = "$before" ] || fail "changed while KVR305 ran: $(diff <(echo "$before") <(echo "$(installed_state)"))"
end_installed_program
# Installed for one user, it is not installed for all over it.
expect_status 2 'C:\next-setup.exe' /S /AllUsers
[ "$(installed_state)" = "$before" ] || fail "/AllUsers changed the per-user KVR305"

echo "Upgrading for the current user to $next_version"
expect_status 0 'C:\next-setup.exe' /S
has_version "$install_dir/KVR305.exe" "$next_version" || fail "the per-user upgrade left another version"
read_uninstall_entry "$view"
expect_value DisplayVersion "$next_version"
expect_value InstallLocation "$user_folder"
beside reg query "HKLM\\$uninstall_path\\KVR305" /reg:"$view" >/dev/null 2>&1 && fail "the per-user upgrade wrote to HKLM"
expect_status 4 'C:\setup.exe' /S

echo "Uninstalling for the current user"
rm "$drive_c/setup.exe" "$drive_c/next-setup.exe"
"$wine" "$helper" run "$(registry_value QuietUninstallString)" || fail "the per-user uninstaller exited with $?"
[ -e "$install_dir" ] && fail "$user_folder is still there: $(ls -A "$install_dir")"
[ -e "$link" ] && fail "the per-user shortcut is still there"
beside reg query "$uninstall_key" >/dev/null 2>&1 && fail "the per-user entry is still there"
nothing_left
echo "Installed, started, upgraded, moved and removed cleanly, for all users and for one"
