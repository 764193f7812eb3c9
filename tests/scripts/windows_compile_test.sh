#!/usr/bin/env bash
# The Windows compile check's report, with a stand-in compiler that fails the sources whose names
# say so: a failed check exits 1 and lists every failed source and the count, also when a
# source's diagnostics are far longer than a pipe holds; a clean one exits 0.
# Usage: windows_compile_test.sh REPOSITORY
set -uo pipefail
repo=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Succeeds on every source but those named fail-long-* (some 300 KB of diagnostics) or
# fail-short-* (one line).
cat > "$work/stand-in-compiler" <<'COMPILER'
#!/usr/bin/env bash
source=${@: -1}
case "$(basename "$source")" in
    fail-long-*)
        for i in $(seq 1 3000); do
            echo "$source:$i:1: error: a long diagnostic line that repeats to fill more than a pipe buffer holds" >&2
        done
        exit 1 ;;
    fail-short-*)
        echo "$source:1:1: error: one short diagnostic" >&2
        exit 1 ;;
esac
exit 0
COMPILER
chmod +x "$work/stand-in-compiler"

failures=0
fail() { echo "FAILED: $case_name: $*"; failures=$((failures + 1)); }

# name | sources of the first target | sources of the second | expected exit | failed sources
cases=(
    "one long failure of three|fail-long-a.cpp ok-b.cpp|ok-c.cpp|1|fail-long-a.cpp"
    "a long failure listed before a short one|fail-long-a.cpp ok-b.cpp|fail-short-c.cpp|1|fail-long-a.cpp fail-short-c.cpp"
    "two long failures|fail-long-a.cpp fail-long-b.cpp|ok-c.cpp|1|fail-long-a.cpp fail-long-b.cpp"
    "no failure|ok-a.cpp ok-b.cpp|ok-c.cpp|0|"
)

for entry in "${cases[@]}"; do
    IFS='|' read -r case_name core plugin expected failed <<< "$entry"
    failures_before=$failures
    check="$work/check-$RANDOM"
    mkdir -p "$check/src"
    echo "$work/stand-in-compiler" > "$check/compiler"
    : > "$check/wek_core.args"
    printf '%s\n' -DWEK_TEST=1 > "$check/WEK.args"
    : > "$check/wek_core.sources"; : > "$check/WEK.sources"
    for name in $core; do touch "$check/src/$name"; echo "$check/src/$name" >> "$check/wek_core.sources"; done
    for name in $plugin; do touch "$check/src/$name"; echo "$check/src/$name" >> "$check/WEK.sources"; done
    total=$(cat "$check/wek_core.sources" "$check/WEK.sources" | wc -l)

    output=$(WEK_JOBS=2 bash "$repo/scripts/windows-compile.sh" "$check" 2>&1)
    status=$?

    [ "$status" -eq "$expected" ] || fail "exit status $status, expected $expected"
    count=$(wc -w <<< "$failed")
    if [ "$count" -gt 0 ]; then
        grep -qxF "Windows compile check: $count of $total sources failed with $work/stand-in-compiler" <<< "$output" \
            || fail "no line saying $count of $total sources failed"
        for name in $failed; do
            grep -qxF -- "-- $check/src/$name:" <<< "$output" || fail "$name is not listed as failed"
            # The listing shows the start of each failure's diagnostics.
            grep -qF "$check/src/$name:1:1: error:" <<< "$output" || fail "no diagnostics of $name"
        done
        listed=$(grep -c -- '^-- ' <<< "$output")
        [ "$listed" -eq "$count" ] || fail "$listed sources listed as failed, expected $count"
        # In the order of the sources' names.
        order=$(grep -- '^-- ' <<< "$output" | sed "s|^-- $check/src/||; s|:$||" | tr '\n' ' ')
        [ "$order" = "$failed " ] || fail "listed in the order '$order', expected '$failed '"
    else
        grep -qF "Windows compile check: $total sources compiled" <<< "$output" || fail "no success line"
        ! grep -q -- '^-- ' <<< "$output" || fail "a source is listed as failed"
    fi
    if [ "$failures" -gt "$failures_before" ]; then
        printf '%s\n' "$output" | head -n 5
        printf '...\n%s\n' "$(printf '%s\n' "$output" | tail -n 3)"
    fi
done

if [ "$failures" -gt 0 ]; then
    echo "$failures checks failed"
    exit 1
fi
echo "Windows compile check report: ${#cases[@]} cases as expected"
