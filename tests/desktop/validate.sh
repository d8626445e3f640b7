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
# Strictly, so that anything above a note fails. A home page is the one
# thing the metainfo lacks that AppStream 1.0 (Debian 13) warns about, and the
# program has none yet: an invented address would be worse, so that warning
# counts as a note until there is one. AppStream 0.16 (Debian 12) does not
# look for one, and knows no such issue to override.
options=(--pedantic --no-net --explain)
version=$(appstreamcli --version | grep -oE '[0-9]+\.[0-9.]+' | head -n 1)
[ "${version%%.*}" -ge 1 ] && options+=(--override=url-homepage-missing=info)
appstreamcli validate "${options[@]}" "$metainfo"
