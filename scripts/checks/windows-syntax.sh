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
# build too. scripts/windows-compile.sh compiles them and reports; WEK_JOBS sets the number of
# compiles at once.
set -euo pipefail
cd "$(dirname "$0")/../.."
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

exec bash scripts/windows-compile.sh "$check"
