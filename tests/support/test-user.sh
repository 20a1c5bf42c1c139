#!/usr/bin/env bash
# The ordinary Unix user that tests run as when they must not run as root
# (root ignores file permissions, so Wine would let it write read-only files,
# which no ordinary Windows user can). Makes the user when it is missing and
# prints its name. Must run as root.
#   test-user.sh [NAME]      (default: kestrano-test)
set -euo pipefail
user=${1:-kestrano-test}
if ! id -u "$user" >/dev/null 2>&1; then
    (
        flock 9
        id -u "$user" >/dev/null 2>&1 ||
            useradd --create-home --user-group --shell /usr/sbin/nologin "$user" >/dev/null
    ) 9>/tmp/.kestrano-test-user.lock
fi
echo "$user"
