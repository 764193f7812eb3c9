#!/usr/bin/env bash
# Runs the suites that prove thread safety and clean teardown under sanitizers:
#   GoogleTest suites whose name ends in "Concurrency" under ThreadSanitizer,
#   suites whose name ends in "Lifetime" under AddressSanitizer with LeakSanitizer.
# Each sanitizer build compiles the JUCE modules and our code again, but links only the test
# executables that hold such suites, found in the test sources at each run. WEK_JOBS sets the
# number of compile jobs (by default as many as the cores and about 2 GB of memory per job allow).
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd -P)
source scripts/jobs.sh
jobs=$(wek_jobs 2)

# Prints the test executables that hold a suite whose name ends in suffix: the targets the build
# (configured in build) compiles from a test source that names such a suite as the first argument
# of a GoogleTest macro (TEST, TEST_F, TEST_P, TYPED_TEST, TYPED_TEST_P). The hosted-bundle test
# (wek_tests_host) needs the plug-in's bundle and is not built here.
suite_targets() {
    local build=$1 suffix=$2
    local sources source targets
    sources=$(grep -rlE --include='*.cpp' \
        "^[[:space:]]*(TYPED_)?TEST(_F|_P)?[[:space:]]*\([[:space:]]*[A-Za-z0-9_]*${suffix}[[:space:]]*," tests || true)
    if [ -z "$sources" ]; then
        echo "no test source under tests/ holds a *$suffix suite" >&2
        return 1
    fi
    for source in $sources; do
        # Ninja's statement for each object: "build <dir>/CMakeFiles/<target>.dir/<object>: <rule> <source> ..."
        targets=$(grep -F " $root/$source " "$build/build.ninja" |
                  sed -n 's|^build \([^:]*/\)\{0,1\}CMakeFiles/\(wek_tests_[A-Za-z0-9_]*\)\.dir/[^:]*: CXX_COMPILER__.*|\2|p' |
                  sort -u)
        if [ -z "$targets" ]; then
            echo "$source holds a *$suffix suite but no target of $build compiles it" >&2
            return 1
        fi
        if [ "$targets" = wek_tests_host ]; then
            echo "-- left out: $source (wek_tests_host loads the plug-in's bundle)" >&2
            continue
        fi
        echo "$targets"
    done | grep -vx wek_tests_host | sort -u
}

# Builds the executables that hold the suites matching suffix and runs those suites.
check() {
    local kind=$1 build=$2 suffix=$3
    local targets exe listed found=0
    targets=$(suite_targets "$build" "$suffix")
    echo "-- $kind: building $(echo $targets)"
    # shellcheck disable=SC2086
    cmake --build "$build" --parallel "$jobs" --target $targets
    for target in $targets; do
        exe=$(find "$build/tests" -maxdepth 2 -type f -name "$target" -perm -u+x | head -n 1)
        [ -n "$exe" ] || { echo "$target was built but its executable is not under $build/tests" >&2; return 1; }
        # Listed whole first: grep -q leaving early would fail the pipeline on a broken pipe.
        listed=$("$exe" --gtest_list_tests --gtest_filter="*$suffix.*")
        if grep -q '^ ' <<< "$listed"; then
            found=1
            echo "-- $kind: $target"
            "$exe" --gtest_filter="*$suffix.*" --gtest_brief=1
        fi
    done
    if [ "$found" -eq 0 ]; then
        echo "-- $kind: none of $(echo $targets) lists a *$suffix suite" >&2
        return 1
    fi
}

# Line tables only (-g1): the sanitizers' reports still name file and line; an object compiles
# about a quarter faster under ThreadSanitizer (a tenth under AddressSanitizer) and comes out at a
# quarter to half the size of a full -g build, and so do the executables that link it.
flags="-O2 -g1 -DNDEBUG"
configure() {
    local build=$1 sanitizers=$2
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWEK_SANITIZE="$sanitizers" -DWEK_BUILD_TESTS=ON \
        -DCMAKE_C_FLAGS_RELWITHDEBINFO="$flags" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$flags" > /dev/null
}

configure build/tsan thread
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/scripts/checks/tsan.supp" \
    check ThreadSanitizer build/tsan Concurrency

configure build/asan "address,undefined"
ASAN_OPTIONS="detect_leaks=1" UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1" \
    check AddressSanitizer build/asan Lifetime
