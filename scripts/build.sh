#!/usr/bin/env bash
# Builds the Release plug-in and installs WEK.vst3 into ~/.vst3, where Linux hosts look for it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
source scripts/jobs.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DWEK_BUILD_TESTS=OFF
cmake --build build/release --target WEK_VST3 --parallel "$(wek_jobs 1)"

bundle=build/release/WEK_artefacts/Release/VST3/WEK.vst3
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/WEK.vst3"
cp -r "$bundle" "$HOME/.vst3/"
echo "Installed $HOME/.vst3/WEK.vst3"
