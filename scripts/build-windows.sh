#!/usr/bin/env bash
# Cross-builds WEK.vst3 for 64-bit Windows with Debian's MinGW-w64:
#
#   bash scripts/build-windows.sh JUCE_SOURCE_DIR FFTW_PREFIX
#
# JUCE_SOURCE_DIR is a JUCE 7.0.5 source tree and FFTW_PREFIX the install folder of FFTW 3.3.10
# built static for x86_64-w64-mingw32 in single precision with threads (the README says how to
# get both). The bundle lands in build/windows/WEK_artefacts/Release/VST3/WEK.vst3.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "$#" -ne 2 ]; then
    echo "usage: bash scripts/build-windows.sh JUCE_SOURCE_DIR FFTW_PREFIX" >&2
    exit 2
fi
juce=$(realpath "$1")
fftw=$(realpath "$2")
[ -f "$juce/modules/juce_core/juce_core.h" ] || { echo "no JUCE source tree at $juce" >&2; exit 2; }
[ -f "$fftw/lib/pkgconfig/fftw3f.pc" ] || { echo "no FFTW (fftw3f.pc) under $fftw" >&2; exit 2; }
# The licence notices need FFTW's own (the README's FFTW step installs them there).
ls "$fftw"/share/doc/fftw3/COPYING >/dev/null 2>&1 \
    || { echo "no FFTW licence under $fftw/share/doc/fftw3 (see the README's FFTW step)" >&2; exit 2; }
grep -q "JUCE_MAJOR_VERSION  *7" "$juce/modules/juce_core/system/juce_StandardHeader.h" \
    && grep -q 'JUCE_MINOR_VERSION  *0' "$juce/modules/juce_core/system/juce_StandardHeader.h" \
    && grep -q 'JUCE_BUILDNUMBER  *5' "$juce/modules/juce_core/system/juce_StandardHeader.h" \
    || echo "warning: $juce does not look like JUCE 7.0.5" >&2

bash scripts/deps.sh
source scripts/jobs.sh
missing=()
for p in mingw-w64 g++-mingw-w64-x86-64-posix; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
    sudo_cmd=""
    [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
    $sudo_cmd apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y --no-install-recommends "${missing[@]}"
fi

build=build/windows
mkdir -p "$build"
# JUCE's juceaide bootstrap clears PKG_CONFIG_LIBDIR for the rest of the configure, so the cross
# prefix reaches pkg-config through a wrapper instead of the environment.
wrapper="$PWD/$build/pkg-config-mingw"
cat > "$wrapper" <<WRAPPER
#!/bin/sh
PKG_CONFIG_LIBDIR="$fftw/lib/pkgconfig" exec pkg-config --static "\$@"
WRAPPER
chmod +x "$wrapper"

WEK_MINGW_PREFIX="$fftw" cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchains/mingw-w64-x86_64.cmake" \
    -DWEK_JUCE_SOURCE_DIR="$juce" -DPKG_CONFIG_EXECUTABLE="$wrapper" -DWEK_BUILD_TESTS=OFF
WEK_MINGW_PREFIX="$fftw" cmake --build "$build" --target WEK_VST3 --parallel "${WEK_JOBS:-$(wek_jobs 1)}"
echo "Built $build/WEK_artefacts/Release/VST3/WEK.vst3"
