#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those that are missing.
set -euo pipefail

packages=(juce-modules-source cmake ninja-build g++ pkg-config ccache libgtest-dev googletest libbenchmark-dev
          libfftw3-dev libflac-dev libvorbis-dev libogg-dev)
if [ "${1:-}" = "--tests" ]; then
    # liblo-tools, iproute2 and util-linux: the liblo peer test (oscsend, oscdump; ip and unshare for
    # its private network namespace). libxtst-dev: the window display tests click and type through
    # the X server (XTest); openbox: they also run under a window manager. llvm-14: clang 14's
    # llvm-symbolizer, which names the functions in the fuzzers' and sanitizers' reports.
    # g++-mingw-w64-x86-64-posix: the Windows compile check's compiler, the one the MinGW-w64
    # toolchain file names (64-bit, posix threads) without the rest of mingw-w64 (32-bit, win32).
    packages+=(xvfb xauth libxtst-dev libgl1-mesa-dri libebur128-dev liblo-tools iproute2 util-linux clang libclang-rt-14-dev llvm-14 openbox
               g++-mingw-w64-x86-64-posix python3-fonttools python3-brotli)
else
    packages+=(python3-fonttools python3-brotli)
fi

missing=()
for p in "${packages[@]}"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
# npm may come with the machine's Node.js rather than from Debian's package; either will do.
command -v npm >/dev/null 2>&1 || missing+=(npm)

if [ "${#missing[@]}" -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo_cmd=""
    [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
    $sudo_cmd apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y --no-install-recommends "${missing[@]}"
fi
