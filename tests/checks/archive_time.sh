#!/usr/bin/env bash
# The time a build takes from a source archive, without git's history: the
# one the archive's files carry, whenever it is configured, and still that
# one when the archive is unpacked inside another repository, whose last
# commit is not the source's.
#
#   archive_time.sh SOURCE SCRATCH
#
# The archive is made of the checkout's tracked files as they are now, so
# that a change not yet committed is what gets tested.
set -euo pipefail
source_dir=$1 scratch=$2
skipped=77

if ! git -C "$source_dir" rev-parse --verify -q HEAD >/dev/null; then
    echo "skipped: $source_dir is not a git checkout to archive"
    exit $skipped
fi
rm -rf "$scratch"
mkdir -p "$scratch"
scratch=$(realpath "$scratch")
# The scratch folder may lie in a checkout itself (a build folder's often
# does): git looks no further up than it.
export GIT_CEILING_DIRECTORIES=$scratch
# A commit of the work tree's tracked files, in no branch; HEAD when nothing
# has changed.
tree=$(git -C "$source_dir" -c user.name=archive_time -c user.email=archive_time@localhost stash create)
tree=${tree:-HEAD}
git -C "$source_dir" archive --format=tar "$tree" >"$scratch/source.tar"
# git archive gives every file the commit's time.
archive_time=$(git -C "$source_dir" log -1 --format=%ct "$tree")

# The time a configured build folder took, as cpack is given it.
configured_time() {
    local source=$1 build=$2
    env -u SOURCE_DATE_EPOCH cmake -S "$source" -B "$build" -DCMAKE_BUILD_TYPE=Release \
        -DKVR305_BUILD_TESTS=OFF -DKVR305_BUILD_BENCHMARKS=OFF >"$build.log" 2>&1 ||
        { cat "$build.log" >&2; return 1; }
    sed -n 's/^set(CPACK_KVR305_SOURCE_DATE_EPOCH "\(.*\)")$/\1/p' "$build/CPackConfig.cmake"
}

status=0
expect() {
    local what=$1 found=$2
    if [ "$found" = "$archive_time" ]; then
        echo "$what: $found, the archive's time"
    else
        echo "$what: ${found:-nothing}, not the archive's time $archive_time" >&2
        status=1
    fi
}

mkdir "$scratch/plain"
tar -xf "$scratch/source.tar" -C "$scratch/plain"
expect "unpacked alone, configured" "$(configured_time "$scratch/plain" "$scratch/plain-build-1")"
# A second configure, seconds later and in another time zone, must not move it.
start=$(date +%s)
while [ "$(date +%s)" -le "$start" ]; do sleep 0.2; done
expect "configured again" "$(TZ=JST-9 configured_time "$scratch/plain" "$scratch/plain-build-2")"

# A repository with one commit of 2001, and the archive unpacked in it.
outer=$scratch/outer
mkdir "$outer"
git -C "$outer" init -q
echo "someone else's project" >"$outer/README"
git -C "$outer" add README
GIT_AUTHOR_DATE=@978307200 GIT_COMMITTER_DATE=@978307200 \
    git -C "$outer" -c user.name=Someone -c user.email=someone@example.org commit -q -m "Another project"
mkdir "$outer/kvr305"
tar -xf "$scratch/source.tar" -C "$outer/kvr305"
expect "unpacked inside another repository (its last commit: 978307200)" \
    "$(configured_time "$outer/kvr305" "$scratch/outer-build")"

[ $status -eq 0 ] && rm -rf "$scratch"
exit $status
