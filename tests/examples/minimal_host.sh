#!/usr/bin/env bash
# Runs examples/minimal-host against an installed copy of the updater and the update service,
# under Xvfb, clicking "Update" and "Continue" as a person would. Passes when the host quit on
# "closeApp", the package installed version 2.0.0, and the launcher started the host again, whose
# own check found it up to date and ended it. Then once more with InstallOnQuit=true: no dialog,
# the host quits on "updateReady", and the launcher installs with the vendor's silent arguments
# and leaves the host closed. Last, with MandatoryCheck=false and a ProductName: the offer shows
# the product's name in its title, is declined with "Close" and is not offered again, until it is
# published as critical.
#   minimal_host.sh <build folder> <source folder>
set -euo pipefail
build=$1
source=$2
driver=$source/tools/demo/dialog-driver.sh
source "$source/tools/demo/common.sh"
work=$(mktemp -d /tmp/minimal-host-test.XXXXXX)
host=$work/host
started=()

fail() {
    echo "minimal_host: FAILED: $*; the run is kept in $work" >&2
    [[ -f $host/host.log ]] && sed 's/^/  host.log: /' "$host/host.log" >&2
    exit 1
}
cleanup() {
    local pid
    for pid in "${started[@]}" $(processes_under "$work"); do
        kill "$pid" 2>/dev/null || true
    done
    sleep 0.5
    for pid in "${started[@]}" $(processes_under "$work"); do
        kill -9 "$pid" 2>/dev/null || true
    done
}
trap cleanup EXIT
cmake --install "$build" --prefix "$work/install" >/dev/null
mkdir -p "$host" "$work/tmp" "$work/cache" "$work/config" "$work/server"
export XDG_CACHE_HOME=$work/cache XDG_CONFIG_HOME=$work/config TMPDIR=$work/tmp
export UPDATER_DEMO_INSTALL_DIR=$host QT_QPA_PLATFORM=xcb
cp "$build/bin/minimal-host" "$host/"
echo 1.0.0 >"$host/version"

start_xvfb "$work/display" "$work/xvfb.log" || fail "Xvfb did not start"
started+=("$xvfb_pid")

# The update service with DemoSetup as version 2.0.0 of "myapp" on linux-x64.
cp "$build/bin/DemoSetup" "$work/server/DemoSetup"
cat >"$work/server/release.json" <<JSON
{"version": "2.0.0", "package": "DemoSetup", "product": "myapp", "platform": "linux-x64",
 "notes": "The minimal host at version 2.0.0."}
JSON
start_update_server "$build/bin/updateserver" "$work/server/release.json" "$work/server.log" ||
    fail "the update server did not start: $(cat "$work/server.log")"
started+=("$server_pid")

cat >"$host/minimal-host.ini" <<INI
[Update]
Updater=$work/install/Updater
Server=http://127.0.0.1:$update_port/update
Product=myapp
Platform=linux-x64
Language=en
INI
# Appended to, since the host started again by the launcher writes there too.
(cd "$host" && exec ./minimal-host) >>"$host/host.log" 2>&1 &
started+=($!)

info=$("$driver" wait info --timeout 60) || fail "no update information dialog"
"$driver" press "$info" info right
# The progress box has the completion box's size and may still be up when the download ends: the
# completion box is the one that does not go away by itself.
downloaded() { grep -qs 'Download: the download of .* is complete' "$work"/cache/Updater/log/Update/*.log; }
wait_for 120 downloaded || fail "the package did not download"
complete=$("$driver" wait message --timeout 60) || fail "no completion dialog"
while "$driver" gone "$complete" --timeout 3 2>/dev/null; do
    complete=$("$driver" wait message --not "$complete" --timeout 60) || fail "no completion dialog"
done
"$driver" press "$complete" message right

closed() { grep -q 'closeApp: quitting' "$host/host.log"; }
wait_for 60 closed || fail "the host did not quit on closeApp"
installed() { [[ $(cat "$host/version") == 2.0.0 ]]; }
wait_for 60 installed || fail "the package did not install version 2.0.0"
restarted() { grep -q 'version 2.0.0 starts' "$host/host.log"; }
wait_for 60 restarted || fail "the launcher did not start the host again"
ended() { sed -n '/version 2.0.0 starts/,$p' "$host/host.log" | grep -q 'the updater ended with exit code 0'; }
wait_for 60 ended || fail "the updater of the host started again did not end by itself"
grep -q 'from version 2.0.0 (up to date)' "$work/server.log" || fail "no second check at 2.0.0"

# Install on quit, from 1.0.0 again, in a fresh working folder.
printf '[Update]\nSilentInstallerArguments="--quiet --no-restart"\n' >"$work/install/Updater.ini"
printf 'InstallOnQuit=true\n' >>"$host/minimal-host.ini"
echo 1.0.0 >"$host/version"
rm -rf "$work/tmp" "$work/cache/Updater/log/SetupRunner" && mkdir -p "$work/tmp"
(cd "$host" && exec ./minimal-host) >"$host/quiet.log" 2>&1 &
started+=($!)
ready() { grep -q 'update 2.0.0 ready: quitting' "$host/quiet.log"; }
wait_for 120 ready || fail "no updateReady: $(cat "$host/quiet.log")"
wait_for 60 installed || fail "install on quit did not install version 2.0.0"
launcher_log() { cat "$work"/cache/Updater/log/SetupRunner/*.log 2>/dev/null; }
launcher_done() { launcher_log | grep -q 'SetupRunner ends with code 0'; }
wait_for 60 launcher_done || fail "the launcher did not end well: $(launcher_log | tail -5)"
launcher_log | grep -qF 'with 2 arguments from the vendor'"'"'s settings: ["--quiet","--no-restart"]' \
    || fail "no silent arguments"
launcher_log | grep -q 'the host is not started again' || fail "the host was started again"

# Declining, and a critical release, from 1.0.0 again with settings the user has not touched yet.
ini_without_quit=$(grep -v '^InstallOnQuit=' "$host/minimal-host.ini")
rm -f "$work/install/Updater.ini"
rm -rf "$work/tmp" "$work/config" && mkdir -p "$work/tmp" "$work/config"
echo 1.0.0 >"$host/version"
run_host() {  # run_host <log>: the host until it ends, in the background
    (cd "$host" && exec ./minimal-host) >"$host/$1" 2>&1 &
    started+=($!)
}
updater_ended() { grep -q 'the updater ended with exit code 0' "$host/$1"; }
printf '%s\nMandatoryCheck=false\nProductName=Acme Notes\n' "$ini_without_quit" \
    >"$host/minimal-host.ini"
run_host offered.log
info=$("$driver" wait info --timeout 60) || fail "no update information dialog"
[[ $(xdotool getwindowname "$info") == *"Acme Notes"* ]] ||
    fail "the dialog's title does not name the product: $(xdotool getwindowname "$info")"
"$driver" press "$info" info left
wait_for 60 updater_ended offered.log || fail "the updater did not end after Close"
run_host declined.log
# The updater ends by itself only when it shows nothing: an offer would wait for the user.
wait_for 60 updater_ended declined.log || fail "the declined release was offered again"

# The same release, now critical, is offered again.
kill "$server_pid"
sed -i 's/"notes"/"critical": true, "notes"/' "$work/server/release.json"
start_update_server "$build/bin/updateserver" "$work/server/release.json" "$work/server.log" ||
    fail "the update server did not start again: $(cat "$work/server.log")"
started+=("$server_pid")
sed -i "s|^Server=.*|Server=http://127.0.0.1:$update_port/update|" "$host/minimal-host.ini"
run_host critical.log
info=$("$driver" wait info --timeout 60) || fail "the critical release was not offered again"
"$driver" press "$info" info left
wait_for 60 updater_ended critical.log || fail "the updater did not end after Close"
cleanup
trap - EXIT
rm -rf "$work"
echo "minimal_host: the host quit on closeApp and came back at version 2.0.0; install on quit" \
    "installed it when the host quit; a declined release came back only as critical"
