#!/usr/bin/env bash
# The compile-and-report half of the Windows compile check (scripts/checks/windows-syntax.sh):
# compiles every source listed in CHECK_DIR to syntax only and lists each failure with the first
# lines of its diagnostics, in the order of the sources' names, then the count; exits 1 when any
# source failed.
#
# CHECK_DIR holds what cmake/WindowsCompileCheck.cmake writes: `compiler` (the launcher, if any,
# and the compiler, one word a line), and per target `<target>.sources` (one source a line) and
# `<target>.args` (one compiler argument a line). WEK_JOBS sets the number of compiles at once.
set -euo pipefail
if [ $# -ne 1 ] || [ ! -d "$1" ]; then
    echo "usage: $0 CHECK_DIR" >&2
    exit 2
fi
check=$1
source "$(dirname "$0")/jobs.sh"
jobs=$(wek_jobs 1)

# The build's compiler launcher (ccache, which also keeps syntax-only results), then the compiler.
mapfile -t command < "$check/compiler"
compiler=${command[-1]}
if ! command -v "$compiler" > /dev/null; then
    echo "$compiler not found (Debian's g++-mingw-w64-x86-64-posix; scripts/deps.sh --tests installs it)" >&2
    exit 1
fi

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
list="$logs/sources"
for target in wek_core WEK; do
    [ -s "$check/$target.sources" ] || { echo "$check/$target.sources lists no source" >&2; exit 1; }
    sed "s|^|$target |" "$check/$target.sources" >> "$list"
done
total=$(wc -l < "$list")

# One compile per line "target source"; a failed one leaves its source's name and its diagnostics
# in a file of logs/failed/.
mkdir -p "$logs/failed"
compile_one='
    target=${1%% *} source=${1#* }
    mapfile -t args < "$0/$target.args"
    mapfile -t command < "$0/compiler"
    if ! out=$("${command[@]}" -fsyntax-only "${args[@]}" "$source" 2>&1); then
        printf "%s\n%s\n" "$source" "$out" > "$(mktemp "$LOGS/failed/XXXXXX")"
    fi
'
start=$SECONDS
LOGS=$logs xargs -a "$list" -d '\n' -n 1 -P "$jobs" bash -c "$compile_one" "$check"
seconds=$(( SECONDS - start ))

failed=$(find "$logs/failed" -type f | wc -l)
if [ "$failed" -gt 0 ]; then
    # In the order of the sources' names. sed reads each log to its end: a reader that stops early
    # (head) would leave the writer of a long log to die of SIGPIPE, which pipefail turns into the
    # end of the whole listing.
    for log in "$logs"/failed/*; do
        printf "%s\t%s\n" "$(sed -n 1p "$log")" "$log"
    done | sort | cut -f 2 | while read -r log; do
        echo "-- $(sed -n 1p "$log"):"
        sed -n '2,61p' "$log"
    done
    echo "Windows compile check: $failed of $total sources failed with $compiler" >&2
    exit 1
fi
echo "Windows compile check: $total sources compiled for 64-bit Windows with $compiler in ${seconds} s ($jobs jobs)"
