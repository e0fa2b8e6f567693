#!/usr/bin/env bash
# The update service's check endpoint under load, against nginx serving a small static file from
# the same instance, side by side in one run: wrk on loopback, alternating the two, each run
# bounded in time.
#
#   bench/server.sh                      # 3 rounds of 5 s each way, 64 connections
#   RUNS=5 SECONDS_EACH=10 CONNECTIONS=128 bench/server.sh
#
# Prints checks per second, the static file's requests per second, their ratio (target: at least
# 0.5) and the 99th percentile latency of the check (target: under 10 ms at 64 connections). The
# checks are those of installations of one version spread over the 100 rollout buckets, while
# 2.1.0 is rolled out to 30 % of them and 2.0.0 is live: 100 addresses in turn, each answered by
# the check cache once it was asked; the figures for checks the cache never answers (a flood of
# distinct addresses) come from a second instance whose releases folder has no manifest.revision,
# so it keeps nothing.
# nginx runs as in production (worker_processes auto), wrk with a thread per core; WORKERS and
# THREADS change that. The figures are only comparable within one run: the two sides alternate.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${RUNS:-3}
seconds=${SECONDS_EACH:-5}
connections=${CONNECTIONS:-64}
workers=${WORKERS:-auto}
threads=${THREADS:-$(nproc)}
for tool in nginx wrk python3 minisign; do
    command -v "$tool" >/dev/null || [[ -x /usr/sbin/$tool ]] ||
        { echo "server.sh: $tool is missing (scripts/setup.sh installs it)" >&2; exit 2; }
done
((runs >= 1 && runs <= 20 && seconds >= 1 && seconds <= 60)) ||
    { echo "server.sh: RUNS 1-20 and SECONDS_EACH 1-60" >&2; exit 2; }

# Under /tmp, so nginx's worker (nobody, when run as root) reaches the files.
work=$(mktemp -d /tmp/bench-server.XXXXXX)
chmod 755 "$work"
nginx_pids=()
cleanup() {
    local pid
    for pid in "${nginx_pids[@]}"; do
        kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    done
    rm -rf "$work"
}
trap cleanup EXIT

# Two releases, with notes and signatures as a vendor's would have (a throwaway key), 2.1.0 in a
# staged rollout; its small package is also the static file.
minisign -G -W -p "$work/vendor.pub" -s "$work/vendor.key" >/dev/null
python3 server/publish --set-keys "$(sed -n 2p "$work/vendor.pub")" "$work/releases" >/dev/null
release() { # version rollout
    mkdir -p "$work/$1"
    head -c 512 /dev/urandom >"$work/$1/Setup.exe"
    minisign -S -s "$work/vendor.key" -m "$work/$1/Setup.exe" -t "file:Setup.exe version:$1" \
        >/dev/null
    python3 server/publish "$work/releases" "$work/$1/Setup.exe" --product bench \
        --platform linux-x64 --version "$1" --rollout "$2" \
        --notes-text en="Faster downloads and a new look." \
        --notes-text cn="下载更快，界面更新。" >/dev/null
}
release 2.0.0 100
release 2.1.0 30
free_port() {
    python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
# Starts nginx with the check cache for a releases folder, in a folder of its own, on a port.
serve() {
    mkdir -p "$work/$1"
    python3 server/nginx-config --standalone --foreground --workers "$workers" --connections 4096 \
        --releases "$2" --work "$work/$1" --check-cache "$work/$1/check-cache" \
        --listen "127.0.0.1:$3" --base-url "http://127.0.0.1:$3/" --error-log stderr \
        >"$work/$1/nginx.conf"
    nginx -p "$work/$1/" -c "$work/$1/nginx.conf" -e stderr 2>"$work/$1/nginx.log" &
    nginx_pids+=($!)
}
port=$(free_port)
serve cached "$work/releases" "$port"
cp -a "$work/releases" "$work/releases-unkept"
rm "$work/releases-unkept/manifest.revision"
miss_port=$(free_port)
serve unkept "$work/releases-unkept" "$miss_port"

# The check exactly as the updater signs it (default salt and company), for an installed 1.0.0
# in a rollout bucket.
check_url() { # port bucket
    python3 - "$1" "$2" <<'PY'
import hashlib, sys
query = 'a=u&lang=en&pid=bench&platform=linux-x64&v=1.0.0'
verify = hashlib.md5((query + '&key=!#*Kelvane?$&').encode('latin-1')).hexdigest()
print('http://127.0.0.1:%s/update?&%s&verify=%s&package_type=&bucket=%s'
      % (sys.argv[1], query, verify, sys.argv[2]))
PY
}
# A wrk script that asks the 100 buckets' addresses in turn.
spread() { # port script
    python3 - "$1" >"$2" <<'PY'
import hashlib, sys
query = 'a=u&lang=en&pid=bench&platform=linux-x64&v=1.0.0'
verify = hashlib.md5((query + '&key=!#*Kelvane?$&').encode('latin-1')).hexdigest()
paths = ['"/update?&%s&verify=%s&package_type=&bucket=%d"' % (query, verify, b) for b in range(100)]
print('local paths = {%s}' % ', '.join(paths))
print('local i = math.random(0, 99)')
print('request = function() i = i %% %d + 1; return wrk.format("GET", paths[i]) end' % len(paths))
PY
}
spread "$port" "$work/checks.lua"
spread "$miss_port" "$work/unkept.lua"
check_url=http://127.0.0.1:$port/update
miss_url=http://127.0.0.1:$miss_port/update
md5=$(md5sum "$work/2.1.0/Setup.exe" | cut -d' ' -f1)
static_url=http://127.0.0.1:$port/packages/$md5/Setup.exe

for p in "$port" "$miss_port"; do
    for _ in $(seq 50); do
        curl -sf -o /dev/null "$(check_url "$p" 0)" && break
        sleep 0.1
    done
    # Inside the rollout 2.1.0, outside it 2.0.0.
    curl -sf "$(check_url "$p" 29)" | grep -q '"Version":"2.1.0"' &&
        curl -sf "$(check_url "$p" 30)" | grep -q '"Version":"2.0.0"' ||
        { echo "server.sh: the service on port $p does not answer as published:" >&2
          cat "$work"/*/nginx.log >&2; exit 1; }
done
curl -sfI "$(check_url "$port" 29)" | grep -qi '^X-Update-Cache: HIT' ||
    { echo "server.sh: the check cache keeps no answer" >&2; exit 1; }

# "1.23ms" -> 1.23 (milliseconds)
to_ms() {
    awk -v v="$1" 'BEGIN { n = v + 0; if (v ~ /us$/) n /= 1000; else if (v ~ /[0-9]s$/ && v !~ /ms$/) n *= 1000; printf "%.2f", n }'
}
# Runs wrk once, with a script when given; prints "<requests per second> <p99 in ms> <non-2xx
# count>".
load() {
    local out script=()
    [[ -n ${2:-} ]] && script=(-s "$2")
    out=$(timeout $((seconds + 30)) wrk -t"$threads" -c"$connections" -d"${seconds}s" --latency \
        "${script[@]}" "$1")
    local rps p99 errors
    rps=$(awk '/^Requests\/sec:/ { print $2 }' <<<"$out")
    p99=$(to_ms "$(awk '$1 == "99%" { print $2 }' <<<"$out")")
    errors=$(awk '/Non-2xx/ { print $NF }' <<<"$out")
    echo "$rps $p99 ${errors:-0}"
}
median() { sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }

checks=() statics=() check_p99=() static_p99=() misses=() miss_p99=()
echo "server.sh: $runs rounds of ${seconds} s each way, $connections connections, $workers nginx" \
    "worker(s), $threads wrk thread(s), on 127.0.0.1:$port"
for round in $(seq "$runs"); do
    read -r rps p99 errors < <(load "$static_url")
    statics+=("$rps") static_p99+=("$p99")
    ((errors == 0)) || { echo "server.sh: $errors static requests failed" >&2; exit 1; }
    read -r crps cp99 errors < <(load "$check_url" "$work/checks.lua")
    checks+=("$crps") check_p99+=("$cp99")
    ((errors == 0)) || { echo "server.sh: $errors checks failed" >&2; exit 1; }
    read -r mrps mp99 errors < <(load "$miss_url" "$work/unkept.lua")
    misses+=("$mrps") miss_p99+=("$mp99")
    ((errors == 0)) || { echo "server.sh: $errors unkept checks failed" >&2; exit 1; }
    printf '  round %d: static %7.0f/s p99 %5.2f ms  check %7.0f/s p99 %5.2f ms  unkept %7.0f/s p99 %5.2f ms\n' \
        "$round" "$rps" "$p99" "$crps" "$cp99" "$mrps" "$mp99"
done
check=$(printf '%s\n' "${checks[@]}" | median)
static=$(printf '%s\n' "${statics[@]}" | median)
p99=$(printf '%s\n' "${check_p99[@]}" | median)
sp99=$(printf '%s\n' "${static_p99[@]}" | median)
miss=$(printf '%s\n' "${misses[@]}" | median)
mp99=$(printf '%s\n' "${miss_p99[@]}" | median)
ratio=$(awk -v c="$check" -v s="$static" 'BEGIN { printf "%.2f", c / s }')
echo
printf 'checks per second (median)        %9.0f\n' "$check"
printf 'static file per second (median)   %9.0f\n' "$static"
printf 'ratio check / static              %9s   (target >= 0.5)\n' "$ratio"
printf 'check p99 latency (median)        %9s ms (target < 10 ms at 64 connections)\n' "$p99"
printf 'static p99 latency (median)       %9s ms\n' "$sp99"
printf 'checks never kept, per second     %9.0f   (ratio %s; a flood of distinct addresses)\n' \
    "$miss" "$(awk -v c="$miss" -v s="$static" 'BEGIN { printf "%.2f", c / s }')"
printf 'checks never kept, p99 latency    %9s ms\n' "$mp99"
