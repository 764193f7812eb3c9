#!/bin/sh
# Runs the given program in a private network namespace whose only interface is loopback, so that
# nothing it or its children bind can be reached from outside. Exit 77 (skipped) when the machine
# does not allow unprivileged network namespaces or liblo's tools are missing.
program="$1"
shift

for tool in oscsend oscdump unshare ip; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "skipped: $tool is not installed (scripts/deps.sh installs liblo-tools)"
        exit 77
    fi
done

if ! unshare -rn true 2>/dev/null; then
    echo "skipped: this machine does not allow private network namespaces"
    exit 77
fi

exec unshare -rn sh -c 'ip link set lo up && exec "$0" "$@"' "$program" "$@"
