#!/usr/bin/env bash
# Runs a command as a user of Orca's own, kvr305-orca, made here when it is
# missing. Orca will not start while another Orca of the same user runs, in
# any session, and --replace would end the other: a desktop's, another
# developer's test, the native program's Orca test running beside this one
# as root. Run by anyone but root, the command runs as that user, whose own
# Orca the test then waits for.
# Usage: own_user.sh COMMAND [ARGUMENT...]
set -euo pipefail
user=kvr305-orca
if [ "$(id -u)" != 0 ]; then
    exec "$@"
fi
if ! id -u "$user" >/dev/null 2>&1; then
    # Two tests starting together make the user once.
    exec 9>/run/lock/kvr305-orca-user.lock
    flock 9
    if ! id -u "$user" >/dev/null 2>&1; then
        # A home of its own: the session's services (the accessibility
        # bus's settings in dconf) keep their state there.
        useradd --system --user-group --create-home --home-dir "/var/lib/$user" --shell /usr/sbin/nologin \
            --comment "KVR305's screen reader tests" "$user"
    fi
    exec 9>&-
fi
exec setpriv --reuid="$user" --regid="$user" --init-groups --reset-env -- \
    env HOME="/var/lib/$user" PATH=/usr/bin:/bin LANG="${LANG:-C.UTF-8}" "$@"
