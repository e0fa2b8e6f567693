#!/usr/bin/env bash
# server/field-report over a generated access log, against peers reading the same file in the same
# run: `wc -l` and a plain Python loop over its lines (the least any line-by-line reader in Python
# pays). Two sizes, so time and memory show how they grow with the log's length.
#
#   bench/field-report.sh                 # 200,000 and 2,000,000 lines
#   LINES="100000 1000000" bench/field-report.sh
#
# The log is what nginx-config --access-log writes for 20,000 installations (Windows and Linux,
# two channels, the rollout buckets, some reporting install outcomes) checking over 14 days,
# their downloads, checks from versions never published and a few lines no entry (cut short, not
# JSON). Prints lines per CPU second (target: at least 200,000 on one core; the report is pinned to
# one), the peak memory (target: under 100 MiB at 2,000,000 lines, and flat in the length) and the
# ratios of CPU time to the peers'; wc's time is counted as at least 5 ms.
set -euo pipefail
cd "$(dirname "$0")/.."

sizes=${LINES:-200000 2000000}
for tool in /usr/bin/python3 /usr/bin/time wc; do
    [[ -x $tool ]] || command -v "$tool" >/dev/null ||
        { echo "field-report.sh: $tool is missing" >&2; exit 2; }
done
/usr/bin/python3 -c 'import matplotlib' 2>/dev/null ||
    { echo "field-report.sh: python3-matplotlib is missing (scripts/setup.sh installs it)" >&2; exit 2; }

work=$(mktemp -d /tmp/bench-field-report.XXXXXX)
trap 'rm -rf "$work"' EXIT

# The releases: Windows 1.0 to 1.3 (1.3 rolling out to 30 %, 1.4 on beta), Linux 1.0 to 1.2.
publish() { # platform version [options]: a package of its own for each
    local platform=$1 version=$2
    shift 2
    mkdir -p "$work/$platform-$version"
    head -c 4096 /dev/urandom >"$work/$platform-$version/Setup.exe"
    /usr/bin/python3 server/publish --product bench --platform "$platform" --version "$version" \
        --notes-text en="Notes of $version" "$@" "$work/releases" \
        "$work/$platform-$version/Setup.exe" >/dev/null
}
for v in 1.0 1.1 1.2; do publish win-x64 $v; publish linux-x64 $v; done
publish win-x64 1.3 --rollout 30
publish win-x64 1.4 --channel beta

# One entry per line, as nginx writes them; seeded, so every run reads the same log.
generate() { # lines path
    /usr/bin/python3 - "$1" "$2" "$work/releases/manifest.json" <<'PY'
import hashlib, json, random, sys
lines, path, manifest = int(sys.argv[1]), sys.argv[2], json.load(open(sys.argv[3]))
rnd = random.Random(7)
files = {p: {r['version']: r['file'] for r in l} for p, l in manifest['products']['bench'].items()}
installs = []
for i in range(20000):
    platform = 'win-x64' if i % 7 else 'linux-x64'
    version = rnd.choice(['1.0', '1.1', '1.2', '1.2', '1.3'] if platform == 'win-x64' else
                         ['1.0', '1.1', '1.2', '1.2'])
    if rnd.random() < 0.02:
        version = '0.%d.%d' % (rnd.randrange(100), rnd.randrange(100))  # never published
    channel = 'beta' if rnd.random() < 0.05 else ''
    installs.append((platform, version, channel, rnd.randrange(100)))
entry = ('{"time":"2026-03-%02dT%02d:%02d:%02d+00:00","method":"GET","path":"%s","args":"%s",'
         '"status":%d,"sent":%d,"range":"%s","completion":"OK","offered":"%s"%s}\n')
with open(path, 'w') as out:
    for n in range(lines):
        day = 1 + n * 14 // lines
        stamp = (day, n % 24, n % 60, n % 59)
        platform, version, channel, bucket = installs[rnd.randrange(len(installs))]
        kind = rnd.random()
        if kind < 0.001:
            out.write('{"time":"2026-03-01T00:00:00+00:00","method":"GET","pa\n')
            continue
        if kind < 0.08:
            target = rnd.choice(list(files[platform].values()))
            out.write(entry % (stamp + ('/' + target, '', 200, 4096, '', '', '')))
            continue
        query = 'a=u&lang=en&pid=bench&platform=%s&v=%s' % (platform, version)
        verify = hashlib.md5((query + '&key=!#*Kelvane?$&').encode()).hexdigest()
        args = '&%s&verify=%s&package_type=%s&bucket=%d' % (
            query, verify, '&channel=beta' if channel else '', bucket)
        newest = '1.3' if platform == 'win-x64' and bucket < 30 else '1.2'
        offered = newest if version != newest and version < newest else ''
        outcome = ''
        if kind > 0.97:
            result = rnd.choice(['succeeded'] * 8 + ['failed', 'hostDidNotStart'])
            outcome = (',"outcome":{"result":"%s","reason":"%s","code":%d,"from":"1.1",'
                       '"to":"%s","road":"dialogs"}' % (
                           result, 'exitCode' if result == 'failed' else '',
                           3 if result == 'failed' else 0, version))
            args += '&outcome=%s' % result
        out.write(entry % (stamp + ('/update', args, 200, 300 if offered else 17, '',
                                    offered, outcome)))
PY
}

cpu() { # output file, command...: runs it, its output dropped; writes "<cpu s> <peak KiB>"
    local out=$1
    shift
    /usr/bin/time -f '%U %S %M' -o "$out.raw" "$@" >/dev/null
    awk '{ printf "%.3f %d\n", $1 + $2, $3 }' "$out.raw" >"$out"
}

# CPU seconds (user + system) rather than wall-clock ones: the machine may be shared, and a
# report waiting for a core is not slower. Ratios are of CPU seconds too.
printf '%10s %9s %11s %9s %9s %9s %11s %11s\n' lines 'report s' 'lines/s' 'peak MiB' \
    'wc -l s' 'loop s' 'report/wc' 'report/loop'
runs=()
for lines in $sizes; do
    log=$work/access-$lines.log
    generate "$lines" "$log"
    cat "$log" >/dev/null  # all three read it from the page cache
    cpu "$work/wc.t" wc -l "$log"
    cpu "$work/loop.t" /usr/bin/python3 -c '
import sys
n = 0
with open(sys.argv[1], encoding="utf-8", errors="replace") as f:
    for line in f:
        n += 1' "$log"
    rm -rf "$work/report"
    cpu "$work/report.t" taskset -c 0 server/field-report --product bench \
        --releases "$work/releases" --out "$work/report" "$log"
    read -r report_s peak <"$work/report.t"
    read -r wc_s _ <"$work/wc.t"
    read -r loop_s _ <"$work/loop.t"
    awk -v n="$lines" -v r="$report_s" -v p="$peak" -v w="$wc_s" -v l="$loop_s" 'BEGIN {
        printf "%10d %9.2f %11.0f %9.1f %9.2f %9.2f %11.1f %11.1f\n", n, r, n / r, p / 1024, w, l,
            r / (w > 0.005 ? w : 0.005), r / l }'
    rm -f "$log"
    runs+=("$lines $report_s")
done
# What each further line costs, between the smallest and the largest log: the start-up and the
# plots are paid once, whatever the length.
if ((${#runs[@]} > 1)); then
    read -r n1 t1 <<<"${runs[0]}"
    read -r n2 t2 <<<"${runs[-1]}"
    awk -v n1="$n1" -v t1="$t1" -v n2="$n2" -v t2="$t2" 'BEGIN {
        if (t2 > t1) printf "each further line: %.2f us, %.0f lines/s\n", (t2 - t1) / (n2 - n1) * 1e6, (n2 - n1) / (t2 - t1) }'
fi
echo "targets: at least 200000 lines/s; peak under 100 MiB at 2,000,000 lines, flat in the length"
