#!/bin/sh
# Runs the given program in a private network namespace whose only interface is loopback, so that
# nothing it or its children bind can be reached from outside.
# A tool that scripts/deps.sh --tests installs and that is missing fails the test (exit 1): the
# test command was not run as it should be. Only what the system itself refuses skips it (exit 77):
# a kernel or container that does not let this user create a user and network namespace.
program="$1"
shift

missing=""
for entry in oscsend:liblo-tools oscdump:liblo-tools ip:iproute2 unshare:util-linux; do
    tool=${entry%%:*}
    package=${entry#*:}
    command -v "$tool" >/dev/null 2>&1 || missing="$missing $tool (Debian package $package)"
done
if [ -n "$missing" ]; then
    echo "FAILED: missing:$missing; scripts/deps.sh --tests installs them"
    exit 1
fi

if ! refusal=$(unshare -rn true 2>&1); then
    echo "skipped: the system refuses this user a private user and network namespace" \
         "(unshare -rn: $refusal); that is a kernel or container setting" \
         "(user.max_user_namespaces, kernel.unprivileged_userns_clone, the container's seccomp policy)," \
         "not a package scripts/deps.sh could install"
    exit 77
fi

exec unshare -rn sh -c 'ip link set lo up && exec "$0" "$@"' "$program" "$@"
