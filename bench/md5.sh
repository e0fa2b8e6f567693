#!/usr/bin/env bash
# The package check against md5sum on the same file, side by side in one run, alternating, after a
# warm-up that puts the file in the page cache: the digest alone (InstallHandoff::checkMd5) and the
# whole check of a signed package, digest and publisher signature (PackageVerifier). The package is
# signed with a throwaway minisign key made here.
#   bash bench/md5.sh
#   BENCH_SIZE_MIB=1024 ROUNDS=5 BUILD_DIR=build BENCH_DIR=/var/tmp bash bench/md5.sh
# Targets: median time ratio checkMd5 / md5sum at most 1.1, peak resident memory during it less
# than 100 MiB above the figure before it; digest and signature / md5sum at most 1.2, less than
# 16 MiB above.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build}
size=${BENCH_SIZE_MIB:-1024}
rounds=${ROUNDS:-5}
[[ -f $build/build.ninja ]] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target md5probe packageprobe >/dev/null

work=$(mktemp -d "${BENCH_DIR:-/var/tmp}/md5bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
file=$work/setup2.1.0.exe
echo "md5: writing ${size} MiB of random bytes to $file"
head -c "${size}M" /dev/urandom >"$file"
minisign -G -W -p "$work/bench.pub" -s "$work/bench.key" >/dev/null
minisign -S -s "$work/bench.key" -m "$file" -t "file:setup.exe version:2.1.0" >/dev/null
key=$(sed -n 2p "$work/bench.pub")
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
    md5_idle=$idle_kib md5_peak=$peak_kib
    probe=$("$build/bin/packageprobe" "$file" "$upper" "$file.minisig" "$key") || { echo "md5: the signed check rejected a good package"; exit 1; }
    t3=$(nanos)
    eval "$probe"
    echo "$(((t1 - t0) / 1000000)) $(((t2 - t1) / 1000000)) $(((t3 - t2) / 1000000)) $md5_idle $md5_peak $idle_kib $peak_kib" >>"$results"
    printf 'md5: round %d: md5sum %5d ms, checkMd5 %5d ms, digest+signature %5d ms (processes), peak above idle %d and %d KiB\n' \
        "$r" "$(((t1 - t0) / 1000000))" "$(((t2 - t1) / 1000000))" "$(((t3 - t2) / 1000000))" \
        "$((md5_peak - md5_idle))" "$((peak_kib - idle_kib))"
done

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
sum_ms=$(cut -d' ' -f1 "$results" | median)
check_ms=$(cut -d' ' -f2 "$results" | median)
signed_ms=$(cut -d' ' -f3 "$results" | median)
check_kib=$(awk '{ d = $5 - $4; if (d > m) m = d } END { print m }' "$results")
signed_kib=$(awk '{ d = $7 - $6; if (d > m) m = d } END { print m }' "$results")
awk -v s="$sum_ms" -v c="$check_ms" -v g="$signed_ms" -v e="$check_kib" -v f="$signed_kib" -v mib="$size" 'BEGIN {
    printf "md5: %d MiB, median of the rounds: md5sum %d ms, checkMd5 %d ms, digest+signature %d ms\n", mib, s, c, g
    printf "md5: time ratio checkMd5/md5sum %.2f (target <= 1.1): %s\n", c / s, c / s <= 1.1 ? "met" : "MISSED"
    printf "md5: peak memory during checkMd5 %.1f MiB above idle (target < 100): %s\n", e / 1024, e / 1024 < 100 ? "met" : "MISSED"
    printf "md5: time ratio digest+signature/md5sum %.2f (target <= 1.2): %s\n", g / s, g / s <= 1.2 ? "met" : "MISSED"
    printf "md5: peak memory during digest+signature %.1f MiB above idle (target < 16): %s\n", f / 1024, f / 1024 < 16 ? "met" : "MISSED"
}'
