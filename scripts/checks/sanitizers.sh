#!/usr/bin/env bash
# Runs the suites that prove thread safety and clean teardown under sanitizers:
#   GoogleTest suites whose name ends in "Concurrency" under ThreadSanitizer,
#   suites whose name ends in "Lifetime" under AddressSanitizer with LeakSanitizer.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/jobs.sh
jobs=$(wek_jobs 2)

# Builds only the unit-test executables of a sanitizer build (not the plug-in, the hosted-bundle
# test or the benchmarks).
build_tests() {
    local build=$1
    local targets
    targets=$(cmake --build "$build" --target help | sed -n 's/^\(wek_tests_[a-z0-9_]*\): phony$/\1/p' | grep -v '^wek_tests_host$' | sort -u)
    # shellcheck disable=SC2086
    cmake --build "$build" --parallel "$jobs" --target $targets
}

run_suites() {
    local kind=$1 build=$2 pattern=$3
    local found=0
    for exe in "$build"/tests/wek_tests_* "$build"/tests/*/wek_tests_*; do
        [ -x "$exe" ] || continue
        if "$exe" --gtest_list_tests --gtest_filter="$pattern" 2>/dev/null | grep -q '^ '; then
            found=1
            echo "-- $kind: $(basename "$exe")"
            "$exe" --gtest_filter="$pattern" --gtest_brief=1
        fi
    done
    [ "$found" -eq 1 ] || echo "-- $kind: no suites match $pattern"
}

cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWEK_SANITIZE=thread -DWEK_BUILD_TESTS=ON > /dev/null
build_tests build/tsan
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/scripts/checks/tsan.supp" run_suites ThreadSanitizer build/tsan '*Concurrency.*'

cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWEK_SANITIZE="address,undefined" -DWEK_BUILD_TESTS=ON > /dev/null
build_tests build/asan
ASAN_OPTIONS="detect_leaks=1" UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1" run_suites AddressSanitizer build/asan '*Lifetime.*'
