#!/usr/bin/env bash
# Checks a Windows executable: a GUI program that imports Windows' own DLLs
# only (the C and C++ run-time libraries are linked in), with a randomised
# base and no execution from data pages, and on 64 bits the whole address
# space for the randomisation.
set -euo pipefail
objdump=$1
program=$2

headers=$("$objdump" -p "$program")
status=0
imports=$(echo "$headers" | sed -n 's/^\s*DLL Name: //p' | tr '[:upper:]' '[:lower:]' | sort -u)
[ -n "$imports" ] || { echo "no imports found in $program"; exit 1; }
for dll in $imports; do
    case $dll in
        kernel32.dll | user32.dll | gdi32.dll | comctl32.dll | advapi32.dll | msvcrt.dll) ;;
        *) echo "imports $dll, which is not Windows' own"; status=1 ;;
    esac
done

subsystem=$(echo "$headers" | awk '$1 == "Subsystem" {print $2}')
[ "$subsystem" = 00000002 ] || { echo "subsystem $subsystem, not a Windows GUI program"; status=1; }

characteristics=$((16#$(echo "$headers" | awk '$1 == "DllCharacteristics" {print $2}')))
check_flag() {
    (( characteristics & $1 )) || { echo "DllCharacteristics lack $2"; status=1; }
}
check_flag 0x0040 DYNAMIC_BASE
check_flag 0x0100 NX_COMPAT
if echo "$headers" | grep -q '^Magic\s*020b'; then
    check_flag 0x0020 HIGH_ENTROPY_VA
fi

[ $status -eq 0 ] && echo "$(basename "$program") imports only $(echo $imports)"
exit $status
