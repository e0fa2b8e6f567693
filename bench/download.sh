#!/usr/bin/env bash
# Download benchmark: a 1 GiB file served by nginx on 127.0.0.1, fetched in turn by our worker
# (through the real plug-ins, driven by fetchdriver) and by curl. Prints each run, the median
# throughput ratio ours/curl and the worker's peak resident memory.
#   bench/download.sh [build dir]      RUNS=5 SIZE_MIB=1024 to change the defaults
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
runs=${RUNS:-5}
size_mib=${SIZE_MIB:-1024}
bin=$(realpath "$build/bin")
for tool in "$bin/fetchdriver" "$bin/Updater" "$bin/PublicPlugin/BulkFetchPlugin.so"; do
    [[ -e $tool ]] || { echo "missing $tool: build the targets fetchdriver and Updater first" >&2; exit 1; }
done
nginx=$(command -v nginx || echo /usr/sbin/nginx)

work=$(mktemp -d)
chmod 755 "$work"
nginx_pid=
cleanup() {
    [[ -n $nginx_pid ]] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/site"
chmod 755 "$work/site"
head -c "$((size_mib * 1024 * 1024))" /dev/urandom > "$work/site/package.bin"
chmod 644 "$work/site/package.bin"
size=$(stat -c %s "$work/site/package.bin")

# A port nothing answers on.
while :; do
    port=$((20000 + RANDOM % 40000))
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || break
done
cat > "$work/nginx.conf" <<CONF
daemon off;
worker_processes 1;
pid $work/nginx.pid;
error_log $work/error.log;
events { worker_connections 64; }
http {
    access_log off;
    client_body_temp_path $work/body;
    proxy_temp_path $work/proxy;
    fastcgi_temp_path $work/fastcgi;
    uwsgi_temp_path $work/uwsgi;
    scgi_temp_path $work/scgi;
    sendfile on;
    server { listen 127.0.0.1:$port; root $work/site; }
}
CONF
"$nginx" -p "$work" -c "$work/nginx.conf" -e "$work/error.log" &
nginx_pid=$!
url="http://127.0.0.1:$port/package.bin"
for _ in $(seq 100); do curl -sfI "$url" >/dev/null && break; sleep 0.1; done

now() { date +%s.%N; }
calc() { awk "BEGIN { print $1 }"; }
ratios=()
peak_kib=0
for run in $(seq "$runs"); do
    rm -f "$work/ours.bin" "$work/ours.bin_0" "$work/curl.bin"

    start=$(now)
    out=$("$bin/fetchdriver" "$bin/Updater" "$url" "$work/ours.bin" "$size" 2>/dev/null)
    ours_s=$(calc "$(now) - $start")
    grep -q '^finished {}$' <<<"$out" || { echo "our download failed: $out" >&2; exit 1; }
    kib=$(sed -n 's/^worker-peak-kib //p' <<<"$out")
    (( kib > peak_kib )) && peak_kib=$kib
    cmp -s "$work/ours.bin" "$work/site/package.bin" || { echo "our copy differs" >&2; exit 1; }
    rm -f "$work/ours.bin"

    start=$(now)
    curl -sf -o "$work/curl.bin" "$url"
    curl_s=$(calc "$(now) - $start")
    rm -f "$work/curl.bin"

    ours_mibs=$(calc "$size / 1048576 / $ours_s")
    curl_mibs=$(calc "$size / 1048576 / $curl_s")
    ratio=$(calc "$ours_mibs / $curl_mibs")
    ratios+=("$ratio")
    printf 'run %d: ours %.0f MiB/s, curl %.0f MiB/s, ratio %.3f, worker peak %d KiB\n' \
        "$run" "$ours_mibs" "$curl_mibs" "$ratio" "$kib"
done

median=$(printf '%s\n' "${ratios[@]}" | sort -g | awk '{ v[NR] = $1 } END {
    print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }')
printf 'median throughput ratio ours/curl: %.3f (target >= 0.9)\n' "$median"
printf 'worker peak memory: %.1f MiB (target < 64)\n' "$(calc "$peak_kib / 1024")"
