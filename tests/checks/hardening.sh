#!/usr/bin/env bash
# Checks the hardening Debian asks of a binary, and that it loads only the
# system's libraries. Control-flow protection is not built by Debian 12's
# toolchain, so it is not asked for.
set -euo pipefail
binary=$1

# The system's libraries only: a run path is searched first, and an empty
# entry in one means the working directory.
if search_path=$(readelf -d "$binary" | grep -E '\((RPATH|RUNPATH)\)'); then
    echo "libraries are looked for outside the system's path first:$search_path"
    exit 1
fi

if hardening-check --nocfprotection "$binary"; then
    exit 0
fi
# Fortify can only protect calls whose bounds the compiler cannot prove;
# where every fortifiable call is proven, hardening-check finds "only
# unprotected functions" although the build did ask for fortification.
# Say which calls those are and check everything else.
report=$(hardening-check -v --nocfprotection "$binary" || true)
echo "$report" | grep -q 'Fortify Source functions: no, only unprotected functions found' || exit 1
echo "Fortify: only calls with bounds known at build time ($(echo "$report" | sed -n 's/^\s*unprotected: //p' | tr '\n' ' ')); checking the rest with --nofortify"
hardening-check --nocfprotection --nofortify "$binary"
