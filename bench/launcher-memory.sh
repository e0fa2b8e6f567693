#!/usr/bin/env bash
# The installer launcher's peak memory while it checks and runs a signed package, in one run: a
# package signed in the legacy form (the signature covers the bytes themselves) against the same
# package signed prehashed (the peer: read block by block), both through the real SetupRunner.
#   bash bench/launcher-memory.sh
#   BENCH_SIZE_MIB=2048 BUILD_DIR=build BENCH_DIR=/var/tmp bash bench/launcher-memory.sh
# Where it fits, the launcher holds the package as a sealed copy in memory (what it checked is what
# runs), mapped whole so that it counts as the launcher's own: both peaks hold that copy once. The
# prehashed check reads it block by block, the legacy one through that same mapping. Target:
# legacy / prehashed at most 1.1, that is no second copy (with the bytes collected, as before, the
# ratio was about 2).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build}
size=${BENCH_SIZE_MIB:-512}
[[ -f $build/build.ninja ]] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target SetupRunner runnerprobe >/dev/null

work=$(mktemp -d "${BENCH_DIR:-/var/tmp}/launcherbench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/app"
cp "$build/bin/runnerprobe" "$work/app/Host"
package=$work/Setup.exe
echo "launcher-memory: writing a ${size} MiB package to $package"
{ printf '#!/bin/sh\nexit 0\n'; head -c "${size}M" /dev/urandom; } >"$package"
chmod 600 "$package"
minisign -G -W -p "$work/bench.pub" -s "$work/bench.key" >/dev/null
key=$(sed -n 2p "$work/bench.pub")
digest=$(md5sum "$package" | cut -d' ' -f1)

# The launcher's command line as the updater writes it, with the signature of the given form.
peak_kib() {
    local signature handoff
    if [[ $1 == legacy ]]; then
        minisign -S -l -s "$work/bench.key" -m "$package" -x "$work/sig" -t "file:Setup.exe" >/dev/null
    else
        minisign -S -s "$work/bench.key" -m "$package" -x "$work/sig" -t "file:Setup.exe" >/dev/null
    fi
    signature=$(python3 -c 'import json,sys; print(json.dumps(open(sys.argv[1]).read()))' "$work/sig")
    handoff=$(printf '{"exeFile":"%s","md5":"%s","signature":%s,"publicKey":"%s"}' \
        "$work/app/Host" "$digest" "$signature" "$key" | base64 -w0)
    # The probe standing in for the host ends at once: it is not watched.
    SETUPRUNNER_HOST_WATCH_MS=0 XDG_CACHE_HOME=$work/cache RUNNERPROBE_RECORD=$work/record /usr/bin/time -f '%M' -o "$work/peak" \
        "$build/bin/InstallerProcess/SetupRunner" "$package" "$work/app/Host" "$(printf '{}' | base64)" \
        en "$handoff" 5000 >/dev/null 2>&1 || { echo "launcher-memory: SetupRunner failed ($1)"; exit 1; }
    grep -q "Package signature verified" "$work"/cache/Updater/log/SetupRunner/*.log \
        || { echo "launcher-memory: the $1 signature was not verified"; exit 1; }
    rm -rf "$work/cache"
    cat "$work/peak"
}

prehashed=$(peak_kib prehashed)
legacy=$(peak_kib legacy)
awk -v p="$prehashed" -v l="$legacy" -v mib="$size" 'BEGIN {
    printf "launcher-memory: %d MiB package; peak resident with its sealed copy: prehashed %d MiB, legacy %d MiB\n", mib, p / 1024, l / 1024
    printf "launcher-memory: ratio legacy / prehashed %.2f (target <= 1.1): %s\n", l / p, l / p <= 1.1 ? "met" : "MISSED"
}'
