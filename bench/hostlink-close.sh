#!/usr/bin/env bash
# How long the updater takes to end after the host closes the link: runs testhost N times
# (default 20) against build/bin/Updater and prints each time and the slowest.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${BIN:-$root/build/bin}
runs=${1:-20}
script=$(mktemp --suffix=.json)
home=$(mktemp -d)
trap 'rm -rf "$script" "$home"' EXIT
echo '{"steps": [{"delay": 200, "close": true}]}' >"$script"

export QT_QPA_PLATFORM=offscreen XDG_CACHE_HOME=$home/cache XDG_CONFIG_HOME=$home/config
worst=0
for ((i = 1; i <= runs; i++)); do
    line=$("$bin/testhost" --timeout 20000 "$script" 2>/dev/null | grep '^testhost: updater exited')
    ms=$(sed -E 's/.*code ([-0-9]+), ([0-9]+) ms after the link closed$/\2/' <<<"$line")
    code=$(sed -E 's/.*code ([-0-9]+),.*/\1/' <<<"$line")
    echo "run $i: exit code $code, $ms ms after the link closed"
    ((ms > worst)) && worst=$ms
done
echo "slowest: $worst ms over $runs runs"
