#!/usr/bin/env bash
# The Windows compile check: compiles every source of the plug-in to syntax only as the 64-bit
# Windows build would, with Debian's MinGW-w64 (the compiler of cmake/toolchains/) against the
# installed JUCE's headers, and fails on any error. The Windows bundle itself needs JUCE's source
# tree (the README's Windows build); this check needs Debian packages only and catches a compile
# error that only Windows sees in our own sources (a Windows-only call, a type or constant that
# MinGW's library builds differently).
#
# The sources, definitions and include folders are the test build's (build/test, configured here
# when missing), as cmake/WindowsCompileCheck.cmake writes them; generated headers come from that
# build too. WEK_JOBS sets the number of compiles at once.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/jobs.sh
jobs=$(wek_jobs 1)
build=build/test
check=$build/windows-check

if [ ! -f "$build/build.ninja" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DWEK_BUILD_TESTS=ON > /dev/null
elif [ ! -f "$check/compiler" ]; then
    cmake "$build" > /dev/null
fi
# The generated header our sources include (BinaryData.h); nothing to do after the test build.
if ! made=$(cmake --build "$build" --target wek_binary_data 2>&1); then
    printf "%s\n" "$made" >&2
    exit 1
fi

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
    # In the order of the sources' names.
    for log in "$logs"/failed/*; do
        printf "%s\t%s\n" "$(head -n 1 "$log")" "$log"
    done | sort | cut -f 2 | while read -r log; do
        echo "-- $(head -n 1 "$log"):"
        tail -n +2 "$log" | head -n 60
    done
    echo "Windows compile check: $failed of $total sources failed with $compiler" >&2
    exit 1
fi
echo "Windows compile check: $total sources compiled for 64-bit Windows with $compiler in ${seconds} s ($jobs jobs)"
