#!/usr/bin/env bash
# Fuzzes record assembly and the data files for the given number of seconds (default 60) and
# prints executions and coverage. Inputs in tests/fuzz/corpus/ are always run first, so a crash
# found once and kept there stays a regression case. New inputs go to build/fuzz/corpus/.
# Exits 77 (skipped) when clang or its fuzzer runtime is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}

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
mkdir -p build/fuzz/corpus
# Keep the run in its own temporary tree; the target makes and removes its own directories.
set +e
build/fuzz/tests/fuzz/record_files_fuzz -max_total_time="$seconds" -max_len=4096 -timeout=10 -error_exitcode=1 \
    -print_final_stats=1 -artifact_prefix=build/fuzz/ build/fuzz/corpus tests/fuzz/corpus 2>&1 |
    grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)|^stat::(number_of_executed_units|average_exec_per_sec|new_units_added)|^==[0-9]+==|SUMMARY|check failed|artifact'
status=${PIPESTATUS[0]}
set -e
# The fuzzer's verdict is its own exit status; grep only hides its chatter.
if [[ $status -ne 0 ]]; then
    echo "fuzz run FAILED (exit $status): the failing input is in build/fuzz/; keep it in tests/fuzz/corpus/ once mended"
fi
exit "$status"
