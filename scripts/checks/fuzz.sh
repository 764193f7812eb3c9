#!/usr/bin/env bash
# Builds every libFuzzer target (tests/fuzz/<Name>Fuzzer.cpp -> wek_<name>_fuzzer) with clang
# (AddressSanitizer and UndefinedBehaviorSanitizer) and runs each for 60 seconds from its committed
# seed corpus tests/fuzz/corpus/<name>/. New inputs go to a scratch corpus in the build folder,
# never into the repository; an input that breaks a reader is written beside it as
# <name>-crash-<hash> and reproduces the fault when passed to that fuzzer as its only argument.
set -euo pipefail
cd "$(dirname "$0")/../.."

# Without llvm-symbolizer a sanitizer report names no function, only addresses. Clang's own (the
# llvm-14 package for Debian 12's clang 14) is found beside it and handed to the runtimes, which
# otherwise take a fixed default (Debian's: /usr/bin/llvm-symbolizer-<version>); ASan's variable
# serves the combined build, UBSan's a build with UBSan alone.
symbolizer=$(clang -print-prog-name=llvm-symbolizer 2>/dev/null || true)
[ -x "$symbolizer" ] || symbolizer=$(command -v llvm-symbolizer || true)
if [ -z "$symbolizer" ] || [ ! -x "$symbolizer" ]; then
    echo "fuzz.sh: no llvm-symbolizer for clang, so a crash report would name no function;" \
         "install llvm-14 (bash scripts/deps.sh --tests)" >&2
    exit 1
fi
export ASAN_SYMBOLIZER_PATH="$symbolizer" UBSAN_SYMBOLIZER_PATH="$symbolizer"

seconds=${WEK_FUZZ_SECONDS:-60}
build=build/fuzz
source scripts/jobs.sh
jobs=${WEK_FUZZ_JOBS:-$(wek_jobs 2)}

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DWEK_FUZZ=ON -DWEK_SANITIZE="fuzzer-no-link,address,undefined" -DWEK_BUILD_TESTS=ON > /dev/null

names=()
for source in tests/fuzz/*Fuzzer.cpp; do
    stem=$(basename "$source" .cpp)
    name=${stem%Fuzzer}
    names+=("$(echo "$name" | tr '[:upper:]' '[:lower:]')")
done
targets=()
for name in "${names[@]}"; do targets+=("wek_${name}_fuzzer"); done
cmake --build "$build" --parallel "$jobs" --target "${targets[@]}"

for name in "${names[@]}"; do
    echo "-- fuzzing $name for $seconds s"
    scratch="$build/corpus-$name"
    mkdir -p "$scratch"
    seeds=tests/fuzz/corpus/$name
    [ -d "$seeds" ] || seeds=""
    # shellcheck disable=SC2086
    ASAN_OPTIONS="detect_leaks=0:abort_on_error=1" UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
        "$build/tests/fuzz/wek_${name}_fuzzer" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 \
        -print_final_stats=1 -artifact_prefix="$build/$name-" "$scratch" $seeds
done
