#!/usr/bin/env bash
# Builds everything and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh --tests
source scripts/jobs.sh
jobs=$(wek_jobs 1)

cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Release -DWEK_BUILD_TESTS=ON
cmake --build build/test --parallel "$jobs"

(cd build/test && ctest --output-on-failure --parallel "$(nproc)" --timeout 900)

# Checking builds, each script under scripts/checks/: extra suites with sanitizers and fuzzing, and
# the Windows compile check.
for check in scripts/checks/*.sh; do
    [ -e "$check" ] || continue
    echo "== $check"
    bash "$check"
done
