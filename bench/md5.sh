#!/usr/bin/env bash
# The package check (InstallHandoff::checkMd5) against md5sum on the same file, side by side in one
# run, alternating, after a warm-up that puts the file in the page cache.
#   bash bench/md5.sh
#   BENCH_SIZE_MIB=1024 ROUNDS=5 BUILD_DIR=build BENCH_DIR=/var/tmp bash bench/md5.sh
# Targets: median time ratio checkMd5 / md5sum at most 1.1; peak resident memory during the check
# less than 100 MiB above the figure before it.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build}
size=${BENCH_SIZE_MIB:-1024}
rounds=${ROUNDS:-5}
[[ -f $build/build.ninja ]] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target md5probe >/dev/null

work=$(mktemp -d "${BENCH_DIR:-/var/tmp}/md5bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
file=$work/setup2.1.0.exe
echo "md5: writing ${size} MiB of random bytes to $file"
head -c "${size}M" /dev/urandom >"$file"
digest=$(md5sum "$file" | cut -d' ' -f1)
# The server's digest may come in capitals; the check ignores case.
upper=${digest^^}
"$build/bin/md5probe" "$file" "$upper" >/dev/null

nanos() { date +%s%N; }
results=$work/results
for ((r = 1; r <= rounds; r++)); do
    t0=$(nanos)
    md5sum "$file" >/dev/null
    t1=$(nanos)
    probe=$("$build/bin/md5probe" "$file" "$upper") || { echo "md5: checkMd5 rejected the right digest"; exit 1; }
    t2=$(nanos)
    eval "$probe"
    echo "$(((t1 - t0) / 1000000)) $(((t2 - t1) / 1000000)) $idle_kib $peak_kib" >>"$results"
    printf 'md5: round %d: md5sum %5d ms, checkMd5 %5d ms (process), resident %d -> peak %d KiB\n' \
        "$r" "$(((t1 - t0) / 1000000))" "$(((t2 - t1) / 1000000))" "$idle_kib" "$peak_kib"
done

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
sum_ms=$(cut -d' ' -f1 "$results" | median)
check_ms=$(cut -d' ' -f2 "$results" | median)
extra_kib=$(awk '{ d = $4 - $3; if (d > m) m = d } END { print m }' "$results")
awk -v s="$sum_ms" -v c="$check_ms" -v e="$extra_kib" -v mib="$size" 'BEGIN {
    ratio = c / s
    printf "md5: %d MiB, median of the rounds: md5sum %d ms, checkMd5 %d ms\n", mib, s, c
    printf "md5: time ratio checkMd5/md5sum %.2f (target <= 1.1): %s\n", ratio, ratio <= 1.1 ? "met" : "MISSED"
    printf "md5: peak memory during the check %.1f MiB above idle (target < 100): %s\n", e / 1024, e / 1024 < 100 ? "met" : "MISSED"
}'
