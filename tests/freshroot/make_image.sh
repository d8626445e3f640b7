#!/usr/bin/env bash
# make_image.sh BUILD_DIR SUITE: bootstraps a minimal Debian of release
# SUITE (bookworm, trixie) as `debootstrap --variant=minbase` leaves it and
# keeps it as a tarball in the build folder, for the tests that start from a
# newcomer's fresh machine. Made once; later runs reuse it.
set -euo pipefail
source "$(dirname "$0")/freshroot.sh"
build_dir=$(realpath "$1")
fresh_root_suite=$2
image=$(fresh_root_image "$build_dir")

if [ "$(id -u)" -ne 0 ]; then
    echo "skipped: bootstrapping a Debian root needs root"
    exit $skipped
fi
# Copies that a test killed on its time-out left behind. A test holds its
# copy's lock while it runs (another ctest of the same build folder may be
# using this release's image at the same time), so a copy whose lock is free
# is nobody's.
copies=$(fresh_root_copies "$build_dir")
mkdir -p "$copies"
for copy in "$copies"/*.*/root; do
    [ -d "$copy" ] || continue
    flock --nonblock "${copy%/root}/in-use" true || continue
    remove_root "$copy"
    rm -rf "${copy%/root}"
done
# One bootstrap of a release at a time; whoever comes second reuses it.
exec {image_lock}>"$image.lock"
flock "$image_lock"
if [ -f "$image" ]; then
    echo "reusing $image"
    exit 0
fi
skip_unless_mirror_answers
mirror=$(host_mirror | head -n 1)

folder=$(dirname "$image")
mkdir -p "$folder/debs-$fresh_root_suite"
work=$(mktemp -d "$folder/bootstrap.XXXXXX")
trap 'remove_root "$work/root"; rm -rf "$work"' EXIT

# debootstrap mounts /proc and /sys in the new root while it works; its own
# mount namespace takes them away even if it dies half-way.
bootstrap() {
    remove_root "$work/root"
    unshare --mount --propagation private \
        debootstrap --variant=minbase --cache-dir="$folder/debs-$fresh_root_suite" \
        "$fresh_root_suite" "$work/root" "$mirror" >"$work/log" 2>&1 && return 0
    tail -n 20 "$work/log" >&2
    return 1
}
needs_mirror "debootstrap from $mirror" bootstrap
tar -cf "$work/image.tar" -C "$work/root" --numeric-owner .
mv "$work/image.tar" "$image"
echo "bootstrapped $fresh_root_suite (minbase) from $mirror: $image, $(du -h "$image" | cut -f1)"
