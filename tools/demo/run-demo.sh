#!/usr/bin/env bash
# One whole update, run against an installed updater folder:
#
#   run-demo.sh --install <folder> --bin <folder> [--out <folder>] [--headless]
#
#   --install   the folder cmake --install produced (Updater, PublicPlugin/, InstallerProcess/)
#   --bin       the build's bin folder, for the demo's helpers: updateserver, testhost, DemoHost,
#               DemoSetup
#   --out       where pictures, timeline and logs go (default: a new folder under /tmp); a new
#               or empty folder, or one an earlier demo made: it never deletes files it did not make
#   --headless  run under Xvfb and click through even when a display is usable
#
# DemoSetup is signed with minisign and a key pair made for the run, and the installed folder's
# Updater.ini is given the public key ([Update] PublicKey). The local update server offers DemoSetup
# as version 2.0.0, with its signature; the host application DemoHost, at
# version 1.0.0, starts the updater through the test host. With a usable display the person clicks
# "Update" and "Continue"; without one (or with --headless) the dialogs are clicked under Xvfb
# with real pointer events and pictured. The installer launcher closes the host, runs DemoSetup
# (which writes version 2.0.0 into the host's folder) and starts the host again, whose own check
# then finds it up to date. Exit code 0 only after that whole road; every process started on the
# way is ended on exit.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
driver=$here/dialog-driver.sh
source "$here/common.sh"
usage() { sed -n '2,/^set -euo/p' "$0" | sed -e '$d' -e 's/^# \{0,1\}//'; }
install='' bin='' out='' headless=0 check_only=0
while [[ $# -gt 0 ]]; do
    case $1 in
        --install) install=$(cd "$2" && pwd); shift 2 ;;
        --bin) bin=$(cd "$2" && pwd); shift 2 ;;
        --out) out=$2; shift 2 ;;
        --headless) headless=1; shift ;;
        # Only check the arguments (scripts/demo.sh does, before it builds anything).
        --check-only) check_only=1; shift ;;
        -h | --help) usage; exit 0 ;;
        *) usage >&2; exit 2 ;;
    esac
done
# The demo deletes what it wrote in its output folder before it runs again, so it takes only a
# folder that is new, empty, or one it made before (marked so).
marker=.updater-demo-output
if [[ -n $out && -d $out && ! -f $out/$marker ]] && [[ -n $(ls -A "$out") ]]; then
    echo "run-demo: --out $out is a folder with files the demo did not make; name a new or" \
        "empty folder" >&2
    exit 2
fi
((check_only)) && exit 0
if [[ -n $out ]]; then
    mkdir -p "$out"
    out=$(cd "$out" && pwd)
    touch "$out/$marker"
fi
[[ -x $install/Updater && -x $bin/updateserver && -x $bin/testhost && -x $bin/DemoSetup &&
    -x $bin/DemoHost ]] || {
    echo "run-demo: needs --install with Updater and --bin with updateserver, testhost," \
        "DemoSetup and DemoHost" >&2
    exit 2
}
[[ -n $out ]] || { out=$(mktemp -d /tmp/updater-demo.XXXXXX) && touch "$out/$marker"; }

# What the run writes stays in the output folder (logs, settings, the downloaded package and the
# launcher's copy), but for the served package below.
home=$out/home
host=$out/host
export XDG_CACHE_HOME=$home/cache XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data
export TMPDIR=$home/tmp UPDATER_DEMO_INSTALL_DIR=$host
rm -rf "$home" "$host" "$out/pictures" "$out"/*.log "$out/xvfb.display"
mkdir -p "$XDG_CACHE_HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$TMPDIR" "$host" "$out/pictures"
# Run as root, nginx's worker reads the package as nobody, so it is served from a folder anyone
# can reach rather than from the output folder, which may be private.
server=$(mktemp -d /tmp/updater-demo-server.XXXXXX)
chmod 755 "$server"
if [[ -z ${XDG_RUNTIME_DIR:-} ]]; then
    export XDG_RUNTIME_DIR=$home/runtime
    mkdir -m 700 "$XDG_RUNTIME_DIR"
fi
events=$out/events.log
: >"$events"

stamp() { date '+%F %T.%3N'; }
note() { echo "$(stamp) demo: $*" | tee -a "$events"; }
fail() {
    note "FAILED: $*"
    echo "run-demo: FAILED: $*; see $out" >&2
    exit 1
}

# Processes started here, and those started on their behalf.
started=()
ours() { processes_under "$install" "$host" "$TMPDIR"; }
# The milestones of the road, each told in a sentence at the time of the log line that shows it;
# the log lines themselves stay in the logs.
milestone() {
    local sentence=$1 pattern=$2 line
    shift 2
    line=$(grep -h -m1 -- "$pattern" "$@" 2>/dev/null | head -n1) || true
    [[ -n $line ]] || return 0
    # Log lines start with "yyyy-MM-dd hh:mm:ss.zzz".
    printf '%s  %s\n' "${line:0:23}" "$sentence"
}
write_timeline() {
    local updater_logs=("$XDG_CACHE_HOME"/Updater/log/Update/*.log)
    local runner_logs=("$XDG_CACHE_HOME"/Updater/log/SetupRunner/*.log)
    local failure
    failure=$(grep -h -m1 'FAILED' "$events" 2>/dev/null | sed 's/.*FAILED: //') || true
    {
        milestone "Your program, at version 1.0.0, started the updater, which asked the update service whether a newer version exists." \
            'config:' "${updater_logs[@]}"
        milestone "The update service answered that version ${offered:-2.0.0} is available." \
            'data from servers' "${updater_logs[@]}"
        milestone "The updater showed the offer of the new version to the user." 'offer:' "$events"
        milestone "The user clicked \"Update\"." 'clicking "Update"' "$events"
        milestone "The download of the package began." '下载路径' "${updater_logs[@]}"
        milestone "The progress dialog showed how far the download had got." \
            'picture 2-progress' "$events"
        milestone "A little later it also showed the time remaining." \
            'picture 3-progress' "$events"
        milestone "The download was complete and matched the MD5 digest the service gave." \
            'checkMd5----' "${updater_logs[@]}"
        milestone "The package's signature held: your publisher key signed this file as this version." \
            ' | Package signature verified' "${updater_logs[@]}"
        milestone "The user clicked \"Continue\" to install now." 'clicking "Continue"' "$events"
        milestone "The updater started the installer launcher and asked your program to close." \
            'process.startDetached SetupRunner' "${updater_logs[@]}"
        milestone "The installer launcher saw your program end." \
            'the host has ended' "${runner_logs[@]}"
        milestone "The launcher ran the package (your installer), which has finished." \
            'the package ended' "${runner_logs[@]}"
        milestone "The launcher started your program again." \
            'starting the host again' "${runner_logs[@]}"
        milestone "Your program now runs version 2.0.0." 'DemoHost: version 2' "$host/DemoHost.log"
        milestone "Its updater asked the update service again and was told it is up to date." \
            'from version 2.0.0 (up to date)' "$out/updateserver.log"
        milestone "With nothing to install, that updater ended by itself." \
            'ended by itself' "$events"
        milestone "The demo stopped here: ${failure:-see the logs}." 'FAILED' "$events"
    } | sort | sed 's/^[0-9-]* //' >"$out/timeline.txt"
    # An updater without a publisher key leaves the published signature unread: say so.
    if ! grep -qs ' | Package signature verified' "${updater_logs[@]}"; then
        printf '%-12s  %s\n' '' "The package's signature was not checked: this updater has no publisher key." \
            >>"$out/timeline.txt"
    fi
}
cleanup() {
    local status=$? pid
    for pid in "${started[@]}" $(ours); do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${started[@]}" $(ours); do
        for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -9 "$pid" 2>/dev/null || true
    done
    rm -rf "$server"
    write_timeline
    ln -sfn home/cache/Updater/log "$out/logs"
    echo
    cat "$out/timeline.txt"
    echo
    ((headless)) && echo "run-demo: pictures of the dialogs in $out/pictures"
    echo "run-demo: timeline in $out/timeline.txt, logs in $out/logs"
    ((status == 0)) && echo "run-demo: the update went through: the host runs version 2.0.0"
    return "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Sets [Update] PublicKey in an INI file, keeping what else it holds.
set_public_key() {
    local ini=$1 key=$2
    [[ -f $ini ]] || : >"$ini"
    awk -v key="$key" '
        /^\[/ { if (inUpdate && !done) { print "PublicKey=" key; done = 1 } inUpdate = ($0 == "[Update]") }
        inUpdate && /^PublicKey[ \t]*=/ { if (!done) print "PublicKey=" key; done = 1; next }
        { print }
        END {
            if (inUpdate && !done) { print "PublicKey=" key; done = 1 }
            if (!done) { print "[Update]"; print "PublicKey=" key }
        }' "$ini" >"$ini.new" && mv "$ini.new" "$ini"
}

# Prefixes each line of a process's output with the time, into a log file of the output folder.
timestamped() { while IFS= read -r line; do echo "$(stamp) $line"; done; }

# The dialogs must reach the X display, whatever the caller's Qt settings.
export QT_QPA_PLATFORM=xcb
display_usable() { [[ -n ${DISPLAY:-} ]] && xdpyinfo >/dev/null 2>&1; }

# --- The display ---------------------------------------------------------------------------------
if ((headless)) || ! display_usable; then
    headless=1
    for tool in Xvfb xdotool import; do
        command -v "$tool" >/dev/null || fail "$tool is missing (scripts/setup.sh installs it)"
    done
    start_xvfb "$out/xvfb.display" "$out/xvfb.log" || fail "Xvfb did not start (see xvfb.log)"
    started+=("$xvfb_pid")
    wait_for 20 display_usable || fail "Xvfb on $DISPLAY does not answer (see xvfb.log)"
    note "no display in use: dialogs are clicked on Xvfb $DISPLAY"
else
    note "using the display $DISPLAY: click \"Update\", then \"Continue\""
fi

# --- The update server with the package of version 2 ---------------------------------------------
cp "$bin/DemoSetup" "$server/DemoSetup"
size=$(stat -c %s "$server/DemoSetup")
offered=$(grep -o '"version": "[^"]*"' "$here/release.json" | cut -d'"' -f4)
# Signed as a vendor signs a release, with a key pair made for this run only: the .minisig beside
# the package is published with it, and the installed copy learns the public key.
command -v minisign >/dev/null || fail "minisign is missing (scripts/setup.sh installs it)"
minisign -G -W -p "$server/demo.pub" -s "$server/demo.key" </dev/null >/dev/null 2>&1 ||
    fail "minisign could not make a key pair"
minisign -S -s "$server/demo.key" -m "$server/DemoSetup" \
    -t "file:DemoSetup version:$offered" </dev/null >/dev/null 2>&1 ||
    fail "minisign could not sign DemoSetup"
set_public_key "$install/Updater.ini" "$(sed -n 2p "$server/demo.pub")"
note "DemoSetup signed with a throwaway key pair; $install/Updater.ini names its public key"
# Served in about twelve seconds, so the progress dialog can be seen with its remaining time, which
# the updater works out once it has about six seconds of progress reports.
sed "s/\"rateLimit\": 0/\"rateLimit\": $((size / 12 + 1))/" "$here/release.json" \
    >"$server/release.json"
"$bin/updateserver" --config "$server/release.json" \
    > >(timestamped >"$out/updateserver.log") 2>&1 &
server_pid=$!
started+=("$server_pid")
listening() {
    kill -0 "$server_pid" 2>/dev/null || fail "the update server ended (see updateserver.log)"
    grep -q 'listening update-port=' "$out/updateserver.log" 2>/dev/null
}
wait_for 30 listening || fail "the update server did not start (see updateserver.log)"
update_port=$(sed -n 's/.*listening update-port=\([0-9]*\).*/\1/p' "$out/updateserver.log")
server_addr=http://127.0.0.1:$update_port/update
note "update server at $server_addr offers DemoSetup $offered ($size bytes, signed)"

# --- The host application at version 1 -----------------------------------------------------------
# The host application: DemoHost in a folder of its own, with its version and its settings beside
# it, so the installer launcher can wait for it and start it again without arguments. It plays
# the host's end of the link through the test host.
cp "$bin/DemoHost" "$host/DemoHost"
echo "1.0.0" >"$host/version"
cat >"$host/DemoHost.json" <<JSON
{
    "testhost": "$bin/testhost",
    "updater": "$install/Updater",
    "arguments": ["--name", "Updater", "--language", "en", "--organisation", "Kelvane",
                  "--application", "DemoHost"],
    "script": [
        {"send": {"code": "setUpdate", "strServerAddr": "$server_addr", "strPid": "demo",
                  "strLang": "en", "strPlatForm": "linux-x64", "strVersion": "{version}",
                  "packageType": "", "history": false, "isMandatoryCheck": true,
                  "isIntervalCheck": false, "isDirectInstallation": false,
                  "exePath": "$host/DemoHost", "isAdmini": true, "installTimeout": 65000,
                  "copyInstallPath": "", "setGraphicsApi": 1, "isCheck": false}},
        {"waitFor": "closeApp", "close": true}
    ]
}
JSON
# Started from its folder, as the launcher will; what it prints goes to DemoHost.log there.
(cd "$host" && exec ./DemoHost) >/dev/null 2>&1 &
started+=($!)
note "host started at version $(cat "$host/version")"

# Fails the run when the first updater ended without starting the installer launcher.
updater_gave_up() {
    grep -q 'updater exited\|updater crashed\|cannot start the updater' "$host/DemoHost.log" &&
        ! grep -qs 'process.startDetached SetupRunner' "$XDG_CACHE_HOME"/Updater/log/Update/*.log
}

# --- The dialogs ---------------------------------------------------------------------------------
picture() { "$driver" shot "$1" "$out/pictures/$2" && note "picture $2"; }
if ((headless)); then
    info=$("$driver" wait info --timeout 60) || fail "no update information dialog"
    note "offer: update information dialog shown"
    picture "$info" 1-offer.png
    # Noted first: what the click sets off is logged while the press is still returning.
    note "clicking \"Update\""
    "$driver" press "$info" info right
    progress=$("$driver" wait progress --timeout 60) || fail "no progress dialog"
    note "download: progress dialog shown"
    picture "$progress" 2-progress.png
    remaining_known() { grep -qs calculateTimeRemaining "$XDG_CACHE_HOME"/Updater/log/Update/*.log; }
    wait_for 30 remaining_known || note "no remaining time was worked out"
    picture "$progress" 3-progress-later.png
    complete=$("$driver" wait message --not "$progress" --timeout 120) ||
        fail "no completion dialog"
    note "download complete: completion dialog shown"
    picture "$complete" 4-complete.png
    note "clicking \"Continue\""
    "$driver" press "$complete" message right
fi

# --- The end: the host started again at version 2 ------------------------------------------------
up_to_date() {
    updater_gave_up && fail "the updater ended without starting the installer launcher"
    grep -q 'from version 2.0.0 (up to date)' "$out/updateserver.log"
}
if ((headless)); then limit=120; else limit=900; fi
wait_for "$limit" up_to_date || fail "the host was not started again at version 2.0.0"
note "the host started again at version $(cat "$host/version") and its check found it up to date"
# With nothing to offer, that updater quits by itself 2 s after the answer, and the host with it.
second_host_ended() {
    (($(grep -c 'the test host ended (normally, exit code 0)' "$host/DemoHost.log") >= 2))
}
wait_for 30 second_host_ended || fail "the updater of the host started again did not end by itself"
note "the updater of the host started again ended by itself with exit code 0"
