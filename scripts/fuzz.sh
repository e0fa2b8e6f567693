#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang, AddressSanitizer and UndefinedBehaviorSanitizer
# in build-fuzz, then runs each for a fixed time, one after the other, at the lowest priority.
#   bash scripts/fuzz.sh                      every target for 60 s
#   FUZZ_SECONDS=600 bash scripts/fuzz.sh     every target for 10 minutes
#   bash scripts/fuzz.sh fuzz_jsontext        only the named targets
# New inputs gather in build-fuzz/corpus/<target>, seeded from fuzz/corpus/<target>; a crashing input
# is written to build-fuzz/artifacts/<target>/ and the script ends with an error.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-60}
build=${BUILD_DIR:-build-fuzz}
clangxx=${FUZZ_CXX:-clang++-14}
command -v "$clangxx" >/dev/null || { echo "fuzz: $clangxx not found (Debian packages clang-14 libclang-rt-14-dev)"; exit 1; }

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$clangxx" \
    -DUPDATER_FUZZ=ON -DUPDATER_BUILD_TESTS=OFF "${launcher[@]}" >/dev/null
cmake --build "$build" --target fuzzers --parallel "${JOBS:-$(nproc)}"

targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
    for dir in fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi

export QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software
# A smaller quarantine keeps the dialog targets, which build a QML view per run, within memory.
export ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:quarantine_size_mb=64
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/scripts/sanitize-lsan.supp
# Each target runs in a network namespace of its own where one can be made, so an input naming a
# server (an update command, a download address) reaches nothing.
isolate=()
unshare -rn true 2>/dev/null && isolate=(unshare -rn)
failed=()
for target in "${targets[@]}"; do
    corpus=$build/corpus/$target
    artifacts=$build/artifacts/$target
    log=$build/logs/$target.log
    mkdir -p "$corpus" "$artifacts" "$(dirname "$log")"
    echo "fuzz: $target for ${seconds}s (log $log)"
    if ! nice -n "${FUZZ_NICE:-19}" "${isolate[@]}" "$build/bin/$target" "$corpus" "fuzz/corpus/$target" \
        -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$artifacts/" \
        >"$log" 2>&1; then
        failed+=("$target")
        grep -E "^(==[0-9]+==ERROR|SUMMARY|.*runtime error)" "$log" | head -5 || true
    fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    cov=$(grep -oE "cov: [0-9]+ ft: [0-9]+" "$log" | tail -1)
    echo "fuzz: $target: ${runs:-?} executions, ${cov:-no coverage line}, corpus $(ls "$corpus" | wc -l) inputs"
done

if [[ ${#failed[@]} -gt 0 ]]; then
    echo "fuzz: crashes in ${failed[*]}; inputs under $build/artifacts/"
    exit 1
fi
