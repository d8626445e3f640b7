#!/usr/bin/env bash
# The desktop entry and the AppStream metainfo pass their validators. The
# desktop-file validator can exit 0 on some errors, so any output fails.
set -euo pipefail
desktop_file=$1
metainfo=$2

report=$(desktop-file-validate "$desktop_file" 2>&1) || { echo "$report"; exit 1; }
if [ -n "$report" ]; then
    echo "desktop-file-validate: $report"
    exit 1
fi
appstreamcli validate --no-net "$metainfo"
