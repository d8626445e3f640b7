#!/usr/bin/env bash
# Checks the hardening Debian asks of a binary, and that it loads only the
# system's libraries.
set -euo pipefail
binary=$1

# The system's libraries only: a run path is searched first, and an empty
# entry in one means the working directory.
if search_path=$(readelf -d "$binary" | grep -E '\((RPATH|RUNPATH)\)'); then
    echo "libraries are looked for outside the system's path first:$search_path"
    exit 1
fi

options=()
# hardening-check reports branch protection, an AArch64 feature, on every
# processor where it knows it (Debian 13's does); x86 has control-flow
# protection instead, checked below.
machine=$(readelf -h "$binary" | sed -n 's/^ *Machine: *//p')
x86=false
case $machine in
*X86-64* | *80386*) x86=true ;;
esac
usage=$(hardening-check --help 2>&1 || true)
if $x86 && grep -q -- --nobranchprotection <<<"$usage"; then
    options+=(--nobranchprotection)
fi

# Control-flow protection: every function of ours begins with a landing mark
# for indirect branches. The linker marks the executable as protected only if
# every object in it is, the C library's start files too; Debian 12's are not,
# so there the marks in the code are all there is to check (Debian 13's
# are not either: its own programs show no mark).
if $x86; then
    case $machine in
    *X86-64*) mark=endbr64 ;;
    *) mark=endbr32 ;;
    esac
    ours=$(nm --defined-only "$binary" | awk '$2 == "T" && $3 !~ /^_(start|init|fini)$/ { print $3 }')
    unmarked=$(objdump -d --no-show-raw-insn "$binary" | awk -v mark="$mark" -v ours="$ours" '
        BEGIN { split(ours, list, "\n"); for (i in list) wanted[list[i]] = 1 }
        /^[0-9a-f]+ <.*>:$/ { name = substr($2, 2, length($2) - 3); first = 1; next }
        first && /^ +[0-9a-f]+:/ { if ((name in wanted) && $2 != mark) print name; first = 0 }')
    if [ -z "$ours" ] || [ -n "$unmarked" ]; then
        echo "functions without the $mark landing mark:" ${unmarked:-"(no functions found)"}
        exit 1
    fi
    echo "control-flow protection: all $(echo "$ours" | wc -l) functions begin with $mark"
    start_files=$(${CXX:-g++} -print-file-name=Scrt1.o)
    start_notes=$(readelf -n "$start_files")
    if ! grep -q 'x86 feature: IBT, SHSTK' <<<"$start_notes"; then
        echo "the C library's start files ($start_files) carry no control-flow mark, so neither can the program"
        options+=(--nocfprotection)
    fi
else
    options+=(--nocfprotection)
fi

if hardening-check "${options[@]}" "$binary"; then
    exit 0
fi
# Fortify can only protect calls whose bounds the compiler cannot prove;
# where every fortifiable call is proven, hardening-check finds "only
# unprotected functions" although the build did ask for fortification.
# Say which calls those are and check everything else.
report=$(hardening-check -v "${options[@]}" "$binary" || true)
echo "$report" | grep -q 'Fortify Source functions: no, only unprotected functions found' || exit 1
echo "Fortify: only calls with bounds known at build time ($(echo "$report" | sed -n 's/^\s*unprotected: //p' | tr '\n' ' ')); checking the rest with --nofortify"
hardening-check "${options[@]}" --nofortify "$binary"
