#!/usr/bin/env bash
# Builds the libFuzzer target on the state restore with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs it for 60 seconds from the committed seed corpus of valid
# states. New inputs go to a scratch corpus in the build folder, never into the repository; an
# input that breaks the processor is written beside it as crash-<hash> and reproduces the fault
# when passed to the fuzzer as its only argument.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${WEK_FUZZ_SECONDS:-60}
build=build/fuzz

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DWEK_FUZZ=ON -DWEK_SANITIZE="fuzzer-no-link,address,undefined" -DWEK_BUILD_TESTS=ON > /dev/null
cmake --build "$build" --parallel "${WEK_FUZZ_JOBS:-$(nproc)}" --target wek_state_fuzzer

scratch="$build/state-corpus"
mkdir -p "$scratch"
ASAN_OPTIONS="detect_leaks=0:abort_on_error=1" UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
    "$build/tests/fuzz/wek_state_fuzzer" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix="$build/" "$scratch" tests/fuzz/corpus
