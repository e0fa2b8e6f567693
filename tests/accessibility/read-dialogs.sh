#!/usr/bin/env bash
# Runs the real updater under Xvfb with an accessibility bus of its own and reads its dialogs from
# outside with read_dialogs.py, the way a screen reader would.
#
#   read-dialogs.sh <folder of the built programs> offer|checking
#
# offer: a silent check finds 2.0.0, whose package downloads slowly enough to be followed; the
# client presses "Update", reads the progress and ends with "Later".
# checking: a manual check against a server that never answers, with the product's name in the
# host's style; the client reads the checking box and presses "OK" in the failure box that
# follows, each named with the product.
set -euo pipefail

bin=$1
mode=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
chmod 755 "$work"
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# A display of our own.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" &
pids+=($!)
for _ in $(seq 200); do [[ -s $work/display ]] && break; sleep 0.1; done
export DISPLAY=:$(head -1 "$work/display")

export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
export XDG_CACHE_HOME=$work/cache XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
export TMPDIR=$work/temp
mkdir -p "$TMPDIR" "$work/release"

notes="Faster start.
Smaller downloads."
case $mode in
    offer)
        head -c 300000 /dev/urandom >"$work/release/DemoSetup"
        chmod -R a+rX "$work/release"
        /usr/bin/python3 - "$work/release.json" "$notes" <<'EOF'
import json, sys
json.dump({"version": "2.0.0", "package": "release/DemoSetup", "notes": sys.argv[2],
           "rateLimit": 60000}, open(sys.argv[1], "w"))
EOF
        "$bin/updateserver" --config "$work/release.json" >"$work/server.out" 2>&1 &
        pids+=($!)
        for _ in $(seq 200); do
            grep -q '^listening' "$work/server.out" && break
            sleep 0.1
        done
        port=$(sed -n 's/^listening update-port=\([0-9]*\).*/\1/p' "$work/server.out")
        [[ -n $port ]] || { cat "$work/server.out"; exit 1; }
        address=http://127.0.0.1:$port/update
        check=false
        ;;
    checking)
        # Accepts the connection and never answers.
        /usr/bin/python3 -c '
import socket, sys, time
s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen()
print(s.getsockname()[1], flush=True)
peers = []
while True:
    peers.append(s.accept()[0])
' >"$work/silent.port" &
        pids+=($!)
        for _ in $(seq 100); do [[ -s $work/silent.port ]] && break; sleep 0.1; done
        address=http://127.0.0.1:$(head -1 "$work/silent.port")/update
        check=true
        style='{"delay": 50, "send": {"code": "setStyle", "font": "Noto Sans", "style": {"产品名称": "Acme Notes"}}},'
        ;;
    *)
        sed -n '2,/^set -euo/p' "$0" | sed -e '$d' -e 's/^# \{0,1\}//' >&2
        exit 2
        ;;
esac

cat >"$work/script.json" <<EOF
{"steps": [
  ${style:-}
  {"delay": 100, "send": {"code": "setUpdate", "strServerAddr": "$address", "strVersion": "1.0.0",
   "strPid": "demo", "strLang": "en", "strPlatForm": "linux-x64", "isMandatoryCheck": true,
   "isCheck": $check, "setGraphicsApi": 1, "exePath": "$work/host"}}
]}
EOF

# The accessibility bus, on a session bus that lives as long as this run.
dbus-run-session -- bash -c '
    /usr/libexec/at-spi-bus-launcher --launch-immediately &
    launcher=$!
    "$1/testhost" --updater "$1/Updater" --timeout 150000 "$2/script.json" >"$2/testhost.out" 2>&1 &
    host=$!
    status=0
    /usr/bin/python3 "$3/read_dialogs.py" "$4" "$5" || status=$?
    # Every path of the client ends the updater, and the test host with it; a failed one leaves
    # them running.
    [[ $status -eq 0 ]] || kill "$host"
    wait "$host" || [[ $status -ne 0 ]] || status=1
    kill "$launcher" 2>/dev/null
    exit "$status"
' bash "$bin" "$work" "$here" "$mode" "$notes" || {
    status=$?
    echo "--- test host"; cat "$work/testhost.out"
    echo "--- updater log"; cat "$work"/cache/Updater/log/Update/*.log 2>/dev/null | tail -40
    exit "$status"
}
