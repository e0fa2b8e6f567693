#!/usr/bin/env bash
# The whole package check, MD5 digest and publisher signature (PackageCheck), against md5sum on the
# same file, side by side in one run, alternating, after a warm-up that puts the file in the page
# cache. The package is signed with a throwaway minisign key made here.
#   bash bench/signature.sh
#   BENCH_SIZE_MIB=1024 ROUNDS=5 BUILD_DIR=build BENCH_DIR=/var/tmp bash bench/signature.sh
# Targets: median time ratio check / md5sum at most 1.2; peak resident memory during the check
# less than 16 MiB above the figure before it.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build}
size=${BENCH_SIZE_MIB:-1024}
rounds=${ROUNDS:-5}
[[ -f $build/build.ninja ]] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target packageprobe >/dev/null

work=$(mktemp -d "${BENCH_DIR:-/var/tmp}/sigbench.XXXXXX")
trap 'rm -rf "$work"' EXIT
file=$work/setup2.1.0.exe
echo "signature: writing ${size} MiB of random bytes to $file"
head -c "${size}M" /dev/urandom >"$file"
minisign -G -W -p "$work/bench.pub" -s "$work/bench.key" >/dev/null
minisign -S -s "$work/bench.key" -m "$file" -t "file:setup.exe version:2.1.0" >/dev/null
key=$(sed -n 2p "$work/bench.pub")
digest=$(md5sum "$file" | cut -d' ' -f1)
"$build/bin/packageprobe" "$file" "$digest" "$file.minisig" "$key" >/dev/null

nanos() { date +%s%N; }
results=$work/results
for ((r = 1; r <= rounds; r++)); do
    t0=$(nanos)
    md5sum "$file" >/dev/null
    t1=$(nanos)
    probe=$("$build/bin/packageprobe" "$file" "$digest" "$file.minisig" "$key") || { echo "signature: the check rejected a good package"; exit 1; }
    t2=$(nanos)
    eval "$probe"
    echo "$(((t1 - t0) / 1000000)) $(((t2 - t1) / 1000000)) $idle_kib $peak_kib" >>"$results"
    printf 'signature: round %d: md5sum %5d ms, digest+signature %5d ms (process), resident %d -> peak %d KiB\n' \
        "$r" "$(((t1 - t0) / 1000000))" "$(((t2 - t1) / 1000000))" "$idle_kib" "$peak_kib"
done

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
sum_ms=$(cut -d' ' -f1 "$results" | median)
check_ms=$(cut -d' ' -f2 "$results" | median)
extra_kib=$(awk '{ d = $4 - $3; if (d > m) m = d } END { print m }' "$results")
awk -v s="$sum_ms" -v c="$check_ms" -v e="$extra_kib" -v mib="$size" 'BEGIN {
    ratio = c / s
    printf "signature: %d MiB, median of the rounds: md5sum %d ms, digest+signature %d ms\n", mib, s, c
    printf "signature: time ratio check/md5sum %.2f (target <= 1.2): %s\n", ratio, ratio <= 1.2 ? "met" : "MISSED"
    printf "signature: peak memory during the check %.1f MiB above idle (target < 16): %s\n", e / 1024, e / 1024 < 16 ? "met" : "MISSED"
}'
