#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fuzzes record assembly and the data files with clang's libFuzzer and sanitizers and prints
# executions, inputs per second and coverage.
#
#   bash scripts/fuzz.sh [--jobs N] [--seconds S | --runs N] [--disk-runs N] [S]
#
# The bulk runs over a file system in memory (record_files_fuzz), in N processes at once (1 by
# default) that share one corpus: for S seconds (60 by default; a bare number is the seconds)
# or until N inputs have run in all. Then a few inputs (--disk-runs, 2000 by default) go
# through the real system calls in real temporary directories (record_files_disk_fuzz).
# Inputs in tests/fuzz/corpus/ are always run first, so a crash found once and kept there
# stays a regression case. New inputs go to build/fuzz/corpus/, each process's log to
# build/fuzz/logs/, a failing input to build/fuzz/.
# Exits 77 (skipped) when clang or its fuzzer runtime is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

usage() {
    sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'
}

jobs=1
seconds=60
runs=
disk_runs=2000
while [[ $# -gt 0 ]]; do
    case "$1" in
        --jobs | --seconds | --runs | --disk-runs)
            [[ $# -ge 2 && $2 =~ ^[0-9]+$ ]] || {
                echo "fuzz.sh: $1 takes a whole number" >&2
                exit 2
            }
            case "$1" in
                --jobs) jobs=$2 ;;
                --seconds) seconds=$2 runs= ;;
                --runs) runs=$2 ;;
                --disk-runs) disk_runs=$2 ;;
            esac
            shift 2
            ;;
        -h | --help)
            usage
            exit 0
            ;;
        *)
            [[ $1 =~ ^[0-9]+$ ]] || {
                echo "fuzz.sh: unknown argument: $1 (--help says what it takes)" >&2
                exit 2
            }
            seconds=$1 runs=
            shift
            ;;
    esac
done
if [[ $jobs -lt 1 || $seconds -lt 1 || (-n $runs && $runs -lt 1) ]]; then
    echo "fuzz.sh: jobs, seconds and runs must be at least 1" >&2
    exit 2
fi

if ! command -v clang++ >/dev/null 2>&1; then
    echo "fuzz run skipped: clang++ is not installed (Debian packages clang and libclang-rt-dev)"
    exit 77
fi
if ! echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' |
    clang++ -fsanitize=fuzzer -x c++ - -o /dev/null 2>/dev/null; then
    echo "fuzz run skipped: clang's fuzzer runtime is missing (Debian package libclang-rt-dev)"
    exit 77
fi

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --parallel "$(nproc)" >/dev/null

out=$root/build/fuzz
memory_fuzzer=$out/tests/fuzz/record_files_fuzz
disk_fuzzer=$out/tests/fuzz/record_files_disk_fuzz
logs=$out/logs
rm -rf "$logs"
mkdir -p "$logs" "$out/corpus" "$out/corpus-disk"
# An input of 1 KiB already holds hundreds of chunks, line ends, settings changes and troubles;
# longer ones reach nothing more and only take longer.
max_len=1024
common=("-max_len=$max_len" -timeout=10 -error_exitcode=1 -print_final_stats=1
    "-artifact_prefix=$out/")
if [[ -n $runs ]]; then
    # Each process takes its share; what the corpus replays first counts among them.
    limit=("-runs=$(((runs + jobs - 1) / jobs))")
    echo "fuzzing in memory: $runs inputs in $jobs process(es)"
else
    limit=("-max_total_time=$seconds")
    echo "fuzzing in memory: $seconds s in $jobs process(es)"
fi

status=0
started=$(date +%s.%N)
if [[ $jobs -eq 1 ]]; then
    "$memory_fuzzer" "${common[@]}" "${limit[@]}" "$out/corpus" "$root/tests/fuzz/corpus" \
        >"$logs/fuzz-0.log" 2>&1 || status=$?
else
    # libFuzzer's own processes: each writes fuzz-<n>.log where it runs, and each takes up
    # what the others add to the shared corpus as it goes.
    (cd "$logs" && "$memory_fuzzer" "-jobs=$jobs" "-workers=$jobs" "${common[@]}" "${limit[@]}" \
        "$out/corpus" "$root/tests/fuzz/corpus") >"$logs/jobs.log" 2>&1 || status=$?
fi
finished=$(date +%s.%N)

# The figures of every process, added up; a failure's report as the sanitizer or a check
# gave it.
grep -hE '^==[0-9]+==|^SUMMARY|^check failed|Test unit written|^artifact_prefix' "$logs"/fuzz-*.log |
    head -40 || true
awk -v started="$started" -v finished="$finished" '
    /^stat::number_of_executed_units:/ { runs += $2; processes++ }
    /^stat::average_exec_per_sec:/ { rates = rates sep $2; sep = ", " }
    END {
        seconds = finished - started
        printf "inputs: %d in %.1f s, %d inputs/s (%d process(es): %s inputs/s each)\n",
            runs, seconds, runs / seconds, processes, rates
    }' "$logs"/fuzz-*.log

# The coverage of everything the corpus holds now, whichever process found it: libFuzzer's
# figures (only the program's code is instrumented) and the edges reached in each source file
# of it that the inputs reach at all. Edges include those of exceptions that never occur.
if [[ $status -eq 0 ]]; then
    { "$memory_fuzzer" -runs=0 "-max_len=$max_len" -print_coverage=1 "$out/corpus" \
        "$root/tests/fuzz/corpus" 2>&1 || true; } | awk -v dir="$root/" '
        /^#[0-9]+[[:space:]]+INITED/ {
            for (i = 1; i < NF; i++) {
                if ($i == "cov:") cov = $(i + 1)
                if ($i == "ft:") ft = $(i + 1)
                if ($i == "corp:") { corp = $(i + 1); sub(/\/.*/, "", corp) }
            }
        }
        /^(COVERED|UNCOVERED)_FUNC:/ {
            split($NF, where, ":")
            if (index(where[1], dir) != 1) next
            file = substr(where[1], length(dir) + 1)
            split($5, edges, "/")
            reached[file] += edges[1]
            total[file] += edges[2]
            if ($1 == "COVERED_FUNC:") used[file] = 1
        }
        END {
            printf "coverage of the corpus: cov %s, ft %s, %s inputs\n", cov, ft, corp
            for (file in total) {
                if (used[file]) {
                    printf "  %-34s %4d of %4d edges\n", file, reached[file], total[file] | "sort"
                }
            }
        }'
fi

echo "fuzzing through the real system calls: $disk_runs inputs"
started=$(date +%s.%N)
"$disk_fuzzer" "${common[@]}" "-runs=$disk_runs" "$out/corpus-disk" "$root/tests/fuzz/corpus" \
    >"$logs/disk.log" 2>&1 || status=$?
finished=$(date +%s.%N)
grep -hE '^==[0-9]+==|^SUMMARY|^check failed|Test unit written' "$logs/disk.log" | head -40 || true
awk -v started="$started" -v finished="$finished" '/^#[0-9]+[[:space:]]+DONE/ {
        for (i = 1; i < NF; i++) {
            if ($i == "cov:") cov = $(i + 1)
            if ($i == "ft:") ft = $(i + 1)
        }
        runs = substr($1, 2)
    }
    END {
        if (runs == "") exit
        seconds = finished - started
        printf "inputs: %d in %.1f s, %d inputs/s, cov %s, ft %s\n", runs, seconds, runs / seconds,
            cov, ft
    }' "$logs/disk.log"

# The fuzzers' verdict is their own exit status; the figures above only sum up their logs.
if [[ $status -ne 0 ]]; then
    echo "fuzz run FAILED (exit $status): the failing input is in build/fuzz/, the logs in" \
        "build/fuzz/logs/; keep the input in tests/fuzz/corpus/ once mended"
fi
exit "$status"
