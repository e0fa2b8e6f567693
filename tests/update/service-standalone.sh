#!/usr/bin/env bash
# The standalone update service as the vendor guide runs it, through the real nginx: HTTPS from
# nginx-config --certificate with a throwaway certificate, and "nginx -c <file> -s reload" after
# a publish serving the new release from that very nginx.
#
#   service-standalone.sh <server folder>
set -euo pipefail

server=$1
work=$(mktemp -d)
chmod 755 "$work"
conf=$work/nginx.conf
cleanup() {
    if [[ -s $work/run/nginx.pid ]]; then
        kill "$(cat "$work/run/nginx.pid")" 2>/dev/null || true
        for _ in $(seq 50); do [[ -e $work/run/nginx.pid ]] || break; sleep 0.1; done
    fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "service-standalone: FAIL: $*"; exit 1; }
cd "$work"

openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem -days 1 \
    -subj /CN=localhost -addext subjectAltName=DNS:localhost 2>/dev/null
head -c 100000 /dev/urandom >Setup.bin
"$server/publish" --product notes --platform linux-x64 --version 1.1.0 --notes-text en=one \
    releases Setup.bin >/dev/null

# Refused: a key others may read, a certificate without its key.
chmod 644 key.pem
if "$server/nginx-config" --standalone --releases releases --work run --certificate cert.pem \
    --certificate-key key.pem >/dev/null 2>err.txt; then
    fail "a key readable by others was taken"
fi
grep -q 'chmod 600' err.txt || fail "no reason for the readable key: $(cat err.txt)"
chmod 600 key.pem
if "$server/nginx-config" --releases releases --certificate cert.pem >/dev/null 2>err.txt; then
    fail "a certificate without its key was taken"
fi

check() {
    local query='a=u&lang=en&pid=notes&platform=linux-x64&v=1.0.0' verify
    verify=$(printf '%s&key=%s' "$query" '!#*Kelvane?$&' | md5sum | cut -d' ' -f1)
    curl -sf --cacert cert.pem "https://localhost:$port/update?&$query&verify=$verify"
}

# A free port, taken again if another program binds it first.
started=false
for _ in 1 2 3 4 5; do
    port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    "$server/nginx-config" --standalone --releases releases --work run --check-cache cache \
        --listen "127.0.0.1:$port" --server-name localhost --certificate cert.pem \
        --certificate-key key.pem >"$conf"
    grep -q "listen 127.0.0.1:$port ssl;" "$conf" || fail "the listen line holds no ssl"
    if nginx -c "$conf" 2>nginx.err; then started=true; break; fi
    grep -q 'Address already in use' nginx.err || { cat nginx.err; fail "nginx did not start"; }
done
$started || fail "no free port"

answer=$(check) || fail "no answer over HTTPS"
python3 - "$answer" "$port" "$(md5sum <Setup.bin | cut -d' ' -f1)" <<'PY' || fail "answer: $answer"
import json, sys
a = json.loads(sys.argv[1])
assert a["Version"] == "1.1.0", a
assert a["DownloadURL"].startswith("https://localhost:%s/packages/" % sys.argv[2]), a
assert a["MD5"] == sys.argv[3], a
PY
url=$(python3 -c 'import json, sys; print(json.loads(sys.argv[1])["DownloadURL"])' "$answer")
[[ $(curl -sf --cacert cert.pem "$url" | md5sum | cut -d' ' -f1) == $(md5sum <Setup.bin | cut -d' ' -f1) ]] \
    || fail "the package over HTTPS differs"
if curl -sf "http://127.0.0.1:$port/update" >/dev/null 2>&1; then fail "plain HTTP answered"; fi
echo "service-standalone: HTTPS answers 1.1.0 and serves the package"

"$server/publish" --product notes --platform linux-x64 --version 1.2.0 --notes-text en=two \
    releases Setup.bin >/dev/null
nginx -c "$conf" -s reload 2>/dev/null
for _ in $(seq 100); do
    [[ $(check) == *'"Version":"1.2.0"'* ]] && { echo "service-standalone: reloaded, answers 1.2.0"; exit 0; }
    sleep 0.1
done
fail "still answering $(check) after nginx -c <file> -s reload"
