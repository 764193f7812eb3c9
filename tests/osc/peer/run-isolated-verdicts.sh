#!/bin/sh
# Checks the verdicts of run-isolated.sh on a PATH of stand-in tools: a tool that the test command
# installs and that is missing fails the run and names its package; a namespace the system refuses
# skips it (77). The stand-ins exit 99 if anything but the refusing unshare is run.
wrapper="$(dirname "$0")/run-isolated.sh"
shell=$(command -v sh)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

# verdict NAME EXPECTED_STATUS EXPECTED_TEXT TOOL... : runs the wrapper with only the given tools.
verdict() {
    name=$1 expected=$2 text=$3
    shift 3
    bin="$scratch/$name"
    mkdir "$bin"
    for tool in "$@"; do
        printf '#!%s\nexit 99\n' "$shell" > "$bin/$tool"
        chmod +x "$bin/$tool"
    done
    if [ -e "$bin/unshare" ] && [ "$name" = refused ]; then
        printf '#!%s\necho "unshare: write failed /proc/self/uid_map: Operation not permitted" >&2\nexit 1\n' \
            "$shell" > "$bin/unshare"
    fi
    output=$(PATH="$bin" "$shell" "$wrapper" /bin/true 2>&1)
    status=$?
    case "$output" in
        *"$text"*) found=yes ;;
        *) found=no ;;
    esac
    if [ "$status" -ne "$expected" ] || [ "$found" != yes ]; then
        echo "FAILED $name: exit $status (expected $expected), output: $output"
        failures=$((failures + 1))
    else
        echo "ok $name: $output"
    fi
}

verdict no-oscsend 1 "oscsend (Debian package liblo-tools)" oscdump ip unshare
verdict no-oscdump 1 "oscdump (Debian package liblo-tools)" oscsend ip unshare
verdict no-ip 1 "ip (Debian package iproute2)" oscsend oscdump unshare
verdict no-unshare 1 "unshare (Debian package util-linux)" oscsend oscdump ip
verdict refused 77 "Operation not permitted" oscsend oscdump ip unshare

[ "$failures" -eq 0 ]
