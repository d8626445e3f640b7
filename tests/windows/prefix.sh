# Sourced by the package tests, which install into a prefix and so cannot
# share one: fail, and own_wine_prefix, which makes a prefix for this test
# alone with the runner $wine, removes it when the test ends, and sets
# drive_c to its C: drive.

fail() { echo "FAIL: $*" >&2; exit 1; }

own_wine_prefix() {
    KVR305_WINE_ROOT=$(mktemp -d)
    export KVR305_WINE_ROOT
    trap '"$wine" --remove' EXIT
    "$wine" --new
    drive_c=$(cd "$("$wine" winepath -u 'C:\' | tr -d '\r')" && pwd -P) || fail "Wine made no prefix"
}
