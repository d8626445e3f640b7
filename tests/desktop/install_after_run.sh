#!/usr/bin/env bash
# `cmake --install` straight after the run command, which builds the program
# alone: it finds every file it installs. The run command builds into a
# folder of its own here and, given no display, stops after the build.
#
#   install_after_run.sh SOURCE SCRATCH
set -euo pipefail
source_dir=$1 scratch=$2
here=$(dirname "$(realpath "$0")")

rm -rf "$scratch"
status=0
output=$(cd "$source_dir" && env -u DISPLAY -u WAYLAND_DISPLAY BUILD_DIR="$scratch" scripts/run.sh 2>&1) || status=$?
if [ $status -ne 1 ] || ! grep -q "^KVR305 is built" <<<"$output"; then
    echo "the run command without a display should build the program and stop with status 1; it exited $status:" >&2
    echo "$output" >&2
    exit 1
fi
"$here/install_layout.sh" "$scratch"
rm -rf "$scratch"
