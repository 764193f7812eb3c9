# Sourced by the build scripts: wek_jobs GB prints how many compile jobs to run at once, the
# number of cores capped so that each job has GB gigabytes of the memory available now (a JUCE
# module takes about 1 GB to compile in a plain build and about 2 GB under the sanitizers).
# WEK_JOBS, when set to a number, is taken as it is (a machine shared with other work).
wek_jobs() {
    if [ -n "${WEK_JOBS:-}" ]; then
        if ! [[ "$WEK_JOBS" =~ ^[1-9][0-9]*$ ]]; then
            echo "WEK_JOBS must be a positive number, not '$WEK_JOBS'" >&2
            return 1
        fi
        echo "$WEK_JOBS"
        return
    fi
    local per_job_kb=$(( ${1:-1} * 1024 * 1024 ))
    local cores available_kb by_memory
    cores=$(nproc)
    available_kb=$(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo 2>/dev/null || echo 0)
    by_memory=$(( available_kb / per_job_kb ))
    [ "$by_memory" -ge 1 ] || by_memory=1
    if [ "$by_memory" -lt "$cores" ]; then echo "$by_memory"; else echo "$cores"; fi
}

# ccache (when the build finds it) keys objects by paths relative to the checkout and leaves the
# build folder out of the key, so a second clone of the repository, such as a CI checkout in
# another folder, reuses what an earlier build compiled (also in the sanitizer builds' -g1 objects).
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(pwd -P)}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
