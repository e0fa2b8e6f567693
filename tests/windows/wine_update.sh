#!/usr/bin/env bash
# A whole update of the Windows build under wine on Xvfb: the Windows minimal host starts
# Updater.exe, whose check goes to the Linux update service on 127.0.0.1; the update information
# and completion dialogs are clicked; the download runs in the worker process through the
# plug-ins and the relay; the package (RecordingSetup.exe, signed with minisign and checked with
# the key of Updater.ini) is run by SetupRunner.exe from the user's temporary folder once the host
# has quit, and the host is started again at the new version. Twice: a host with administrator
# rights (the package is started through the "runas" route) and one without ("isAdmini" false:
# the package runs with the launcher's own rights). Then a package that fails: the host is started
# again all the same and its updater tells it the outcome. Everything is asserted from outside: the
# frames the host received, what the package recorded, the files and the logs.
#   wine_update.sh <Windows build folder (scripts/windows.sh)> <Linux build folder> <source folder>
set -euo pipefail
windows=$1
build=$2
source=$3
driver=$source/tools/demo/dialog-driver.sh
source "$source/tools/demo/common.sh"
work=$(mktemp -d /tmp/wine-update-test.XXXXXX)
host=$work/host
started=()
export WINEPREFIX=$work/prefix WINEARCH=win64 WINEDEBUG=-all
# Wine keeps its server's folder (wine-XXXXXX) in TMPDIR: here, so it goes with the run.
export TMPDIR=$work/temp
mkdir "$TMPDIR"
# scripts/windows-loader-trace.sh asks for wine's loader trace of each update, added to this file.
trace=${WINE_UPDATE_TRACE:-}
# No prompts to install wine's .NET or HTML engines; a crash ends the program instead of waiting
# in wine's debugger.
export WINEDLLOVERRIDES="mscoree,mshtml,winedbg.exe="
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver

# The Windows form of a Linux path: wine shows the root as drive Z:, and Windows takes forward
# slashes (which QSettings' ini files keep as they are).
windows_path() {
    echo "Z:$1"
}

fail() {
    echo "wine_update: FAILED: $*; the run is kept in $work" >&2
    [[ -f $host/host.log ]] && sed 's/^/  host.log: /' "$host/host.log" >&2
    for log in $(find "$WINEPREFIX/drive_c/users" -name '*.log' 2>/dev/null); do
        sed "s|^|  $(basename "$log"): |" "$log" >&2
    done
    exit 1
}
cleanup() {
    "$wineserver" -k 2>/dev/null || true
    local pid
    for pid in "${started[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
}
trap cleanup EXIT

start_xvfb "$work/display" "$work/xvfb.log" || fail "Xvfb did not start"
started+=("$xvfb_pid")
seconds=$SECONDS
"$wine" wineboot -i >/dev/null 2>&1 || fail "wineboot could not make the wine prefix"
echo "wine_update: wine prefix made in $((SECONDS - seconds)) s"
# The user's temporary folder (wine names the user's folder after $USER or the login name).
temp=$(find "$WINEPREFIX/drive_c/users" -mindepth 2 -maxdepth 2 -name Temp -type d | head -n1)
[[ -d $temp ]] || fail "the wine prefix has no user temporary folder"

# The shipped folder, with the publisher key; the package signed with its secret key.
cp -r "$windows/Updater" "$work/install"
mkdir -p "$work/server"
minisign -G -W -p "$work/publisher.pub" -s "$work/publisher.key" >/dev/null
printf '[Update]\nPublicKey="%s"\n' "$(sed -n 2p "$work/publisher.pub")" >"$work/install/Updater.ini"
cp "$windows/programs/RecordingSetup.exe" "$work/server/"
minisign -S -s "$work/publisher.key" -m "$work/server/RecordingSetup.exe" \
    -t "file:RecordingSetup.exe version:2.0.0" >/dev/null
cat >"$work/server/release.json" <<JSON
{"version": "2.0.0", "package": "RecordingSetup.exe", "product": "myapp", "platform": "win-x64",
 "notes": "The minimal host at version 2.0.0, for Windows."}
JSON
start_update_server "$build/bin/updateserver" "$work/server/release.json" "$work/server.log" ||
    fail "the update server did not start: $(cat "$work/server.log")"
started+=("$server_pid")

# The text of the host's log from the line matching $1 on.
host_log_from() {
    sed -n "/$1/,\$p" "$host/host.log"
}

# A fresh host at version 1.0.0, with administrator rights as $1 (true or false), and an empty
# temporary folder.
prepare_host() {
    local admin=$1
    rm -rf "$host" "$temp"/*
    mkdir -p "$host"
    cp -r "$windows/programs/." "$host/"
    rm "$host/RecordingSetup.exe"
    echo 1.0.0 >"$host/version"
    cat >"$host/minimal-host.ini" <<INI
[Update]
Updater=$(windows_path "$work/install/Updater.exe")
Server=http://127.0.0.1:$update_port/update
Product=myapp
Platform=win-x64
Language=en
Admin=$admin
INI
    export UPDATER_DEMO_INSTALL_DIR=$(windows_path "$host")
}

# Starts the host, which starts the updater, and takes the update it offers: "Update" in the update
# information, "Continue" in the completion box. $1 names the run.
take_update() {
    local run=$1 seconds=$SECONDS
    (cd "$host" && WINEDEBUG=+loaddll exec "$wine" minimal-host.exe) >>"$host/host.log" 2>&1 &

    local info progress complete
    info=$("$driver" wait info --timeout 120) || fail "no update information dialog ($run)"
    echo "wine_update: $run: update information shown after $((SECONDS - seconds)) s"
    "$driver" shot "$info" "$work/info-${run// /-}.png"
    "$driver" press "$info" info right
    # The progress box has the completion box's size, and is kept (hidden) for the next download.
    progress=$("$driver" wait progress --timeout 60) || fail "no progress dialog ($run)"
    complete=$("$driver" wait message --not "$progress" --timeout 120) ||
        fail "no completion dialog ($run)"
    "$driver" shot "$complete" "$work/complete-${run// /-}.png"
    "$driver" press "$complete" message right
    closed() { grep -q 'closeApp: quitting' "$host/host.log"; }
    wait_for 60 closed || fail "the host did not quit on closeApp ($run)"
}

# One update, with the host's administrator rights as $1 (true or false).
update_once() {
    local admin=$1 seconds=$SECONDS
    prepare_host "$admin"
    # Libraries planted where the launcher's copy once went, under the names of system DLLs its
    # Qt loads (wine's own, so the launcher would still run with them), must stay unloaded: each
    # hand-off copies the launcher into a folder made for it. The loader's trace tells.
    mkdir "$temp/InstallerProcess"
    local system32=$WINEPREFIX/drive_c/windows/system32
    cp "$system32/authz.dll" "$temp/InstallerProcess/AUTHZ.dll"
    cp "$system32/userenv.dll" "$temp/InstallerProcess/USERENV.dll"
    take_update "admin $admin"

    installed() { [[ $(tr -d '\r' <"$host/version") == 2.0.0 ]]; }
    wait_for 60 installed || fail "the package did not install version 2.0.0 (admin $admin)"
    restarted() { grep -q 'version 2.0.0 starts' "$host/host.log"; }
    wait_for 60 restarted || fail "the launcher did not start the host again (admin $admin)"
    ended() { host_log_from 'version 2.0.0 starts' | grep -q 'the updater ended with exit code 0'; }
    wait_for 90 ended || fail "the updater of the host started again did not end by itself"
    echo "wine_update: admin $admin: whole update in $((SECONDS - seconds)) s"
    [[ -z $trace ]] || cat "$host/host.log" >>"$trace"

    # The frames the first host received: registration, the reminder, then "closeApp" (wine's
    # console ends lines with CR LF).
    local log first
    log=$(tr -d '\r' <"$host/host.log")
    first=$(sed -n '1,/closeApp: quitting/p' <<<"$log")
    grep -q 'received Updater|1$' <<<"$first" || fail "the host saw no registration"
    grep -q '"code": "isUpdateReminder"' <<<"$first" || fail "the host saw no update reminder"
    grep -q '"code": "closeApp"' <<<"$first" || fail "the host saw no closeApp"
    # The first updater ended itself (TerminateProcess) with code 0 once the host had gone.
    # (grep -q reads from a variable: ending early, it would break sed's pipe, failing the pipeline.)
    local handoff
    handoff=$(sed -n '/closeApp: quitting/,/version 2.0.0 starts/p' <<<"$log")
    grep -q 'the updater ended with exit code 0' <<<"$handoff" ||
        fail "the first updater did not end with 0"
    grep -q 'from version 2.0.0 (up to date)' "$work/server.log" || fail "no second check at 2.0.0"

    # The launcher, copied to the user's temporary folder, waited for the host by its pid, checked
    # and ran the package (elevated only for a host with administrator rights) and started the
    # host again; its log goes to the host's console, which it inherits.
    local copies=("$temp"/InstallerProcess-*/SetupRunner.exe)
    [[ ${#copies[@]} == 1 && -f ${copies[0]} ]] ||
        fail "SetupRunner.exe was not copied to one new folder in $temp"
    # wine's trace doubles the backslashes of a path.
    grep -Ei 'Loaded L".*\\\\InstallerProcess\\\\(AUTHZ|USERENV)\.dll"' "$host/host.log" &&
        fail "the launcher loaded a DLL planted in $temp/InstallerProcess"
    # The hand-off's first phase: the launcher checked the package's signature, held it and
    # answered ready before the host was asked to close.
    local runner ready
    runner=$(sed -n '/SetupRunner started/,/version 2.0.0 starts/p' <<<"$log")
    ready=$(sed -n '/SetupRunner started/,/"code": "closeApp"/p' <<<"$log")
    grep -q 'Package signature verified: .*RecordingSetup2.0.0.exe' <<<"$ready" ||
        fail "the launcher did not check the package's signature before the host was asked to close"
    grep -q 'ready: the package is checked and held' <<<"$ready" ||
        fail "the launcher did not answer ready before the host was asked to close"
    grep -Eq 'waiting up to 65000 ms for the host process [0-9]+ to end' <<<"$runner" ||
        fail "the launcher did not wait for the host by its pid"
    local route='starting the checked package elevated:'
    [[ $admin == false ]] && route='starting the checked package:'
    grep -q "$route" <<<"$runner" || fail "the launcher did not use the expected route: $route"
    # It ends once it has watched the host it started again for a while (15 s).
    launcher_ended() {
        local after
        after=$(sed -n '/closeApp: quitting/,$p' "$host/host.log")
        grep -q 'SetupRunner ends with code 0' <<<"$after"
    }
    wait_for 60 launcher_ended || fail "the launcher did not end with 0"

    # What the package saw: it ran once, from the temporary folder under its .exe name, with the
    # rights of its route, and nobody could change it while it ran (32: a sharing violation).
    local record
    record=$(tr -d '\r' <"$host/record.txt")
    echo "wine_update: admin $admin: the package recorded: $record"
    [[ $(wc -l <<<"$record") == 1 ]] || fail "the package did not run exactly once"
    grep -qi 'ran C:\\users\\[^\\]*\\Temp\\RecordingSetup2.0.0.exe ' <<<"$record" ||
        fail "the package did not run from the temporary folder under its .exe name"
    # Wine gives every process started from Linux a full administrator token, which the launcher
    # passes on, so only the elevated route can be told by the package's rights here.
    [[ $admin == false ]] || grep -q ' elevated=1 elevation-type=2 ' <<<"$record" ||
        fail "the package started through runas was not elevated"
    grep -q 'write-error=32 rename-error=32$' <<<"$record" ||
        fail "the package could be changed while it ran"
    return 0
}

# A package that fails once the host has quit: the launcher refuses nothing and runs it, it ends
# with code 3 and installs nothing, and the launcher starts the host again all the same. The
# updater that host starts tells it the outcome the launcher recorded and shows the user the
# failure; the user closes that box and declines the offer, and the updater and the host end.
fail_once() {
    local seconds=$SECONDS
    prepare_host true
    # The launcher's watch of the host it starts again is shortened from 15 s.
    export RECORDINGSETUP_EXIT_CODE=3 SETUPRUNNER_HOST_WATCH_MS=3000
    take_update "failing package"
    unset RECORDINGSETUP_EXIT_CODE SETUPRUNNER_HOST_WATCH_MS
    # The host's log from its start by the launcher on.
    restarted_log() { awk '/version 1.0.0 starts/ { n++ } n == 2' "$host/host.log"; }
    restarted() { [[ -n $(restarted_log) ]]; }
    wait_for 60 restarted || fail "the launcher did not start the host again after the failure"
    local info box
    info=$("$driver" wait info --timeout 120) || fail "no offer to the host started again"
    # Its "Close" lies below the failure box, whatever of the two came first.
    "$driver" press "$info" info left
    box=$("$driver" wait message --timeout 60) || fail "the user was not told of the failure"
    "$driver" press "$box" message right
    ended() { grep -q 'the updater ended with exit code 0' <<<"$(restarted_log)"; }
    wait_for 60 ended || fail "the updater of the host started again did not end"
    launcher_ended() { grep -q 'SetupRunner ends with code' "$host/host.log"; }
    wait_for 60 launcher_ended || fail "the launcher did not end"

    local log runner told
    log=$(tr -d '\r' <"$host/host.log")
    runner=$(sed -n '/SetupRunner started/,$p' <<<"$log")
    grep -q 'ready: the package is checked and held' <<<"$runner" ||
        fail "the launcher refused the package"
    grep -q 'the package ended with exit code 3' <<<"$runner" ||
        fail "the launcher did not see the package end with code 3"
    grep -q 'SetupRunner ends with code 5' <<<"$runner" ||
        fail "the launcher did not end with 5, the package's failure"
    [[ $(grep -c '^ran ' "$host/record.txt") == 1 ]] || fail "the package did not run exactly once"
    [[ $(tr -d '\r' <"$host/version") == 1.0.0 ]] || fail "the failing package changed the version"
    # The frame as the host printed it (indented JSON).
    told=$(restarted_log | tr -d '\r' | sed -n '/"code": "updateOutcome"/,/^}/p')
    echo "wine_update: the host started again was told: $(tr -s ' \n' ' ' <<<"$told")"
    grep -q '"result": "failed"' <<<"$told" && grep -q '"exitCode": 3,' <<<"$told" ||
        fail "the host started again was not told that the update failed with code 3"
    echo "wine_update: failing package: whole run in $((SECONDS - seconds)) s"
}

# The newest log of the updater's dialogs process.
updater_log() {
    ls -t "$WINEPREFIX"/drive_c/users/*/AppData/Local/cache/Updater/log/Update/Update_Log_*.log |
        head -n1
}

# A crash of Updater.exe (a fault in one of its threads, made from outside while the update
# information is shown) is caught by its unhandled-exception filter, which writes the report.
crash_once() {
    rm -rf "$host/record.txt" "$temp"/*
    echo 1.0.0 >"$host/version"
    : >"$host/host.log"
    (cd "$host" && exec "$wine" minimal-host.exe) >>"$host/host.log" 2>&1 &
    "$driver" wait info --timeout 120 >/dev/null || fail "no update information dialog to crash"
    local injected
    injected=$(cd "$host" && "$wine" crashinjector.exe 2>&1 | tr -d '\r') ||
        fail "crashinjector: $injected"
    echo "wine_update: $injected"
    grep -q 'ended with code 0xc0000005' <<<"$injected" || fail "Updater.exe did not end by the fault"
    local report
    report=$(sed -n '/-errStart/,/-errEnd/p' "$(updater_log)")
    grep -q 'MainWindow::int main(int argc, char \*argv\[\])' <<<"$report" ||
        fail "no crash report with the trace of main in $(updater_log)"
    crashed() { grep -q 'the updater ended with exit code -1073741819' "$host/host.log"; }
    wait_for 30 crashed || fail "the host did not see the updater end by the fault"
    [[ ! -f $host/record.txt ]] || fail "a package ran after the crash"
}

# Libraries loaded by name come from Updater.exe's own folder and Windows' only: a Qt DLL missing
# from the folder, planted in its current folder (the host's) and in the package's folder (the
# temporary folder), is not loaded, so the dialogs' QML module fails to load instead. As a control,
# render-dialogs.exe (the same Qt, without that restriction) run from the same current folder
# loads it, so the check can fail.
plant_once() {
    local missing=Qt6QuickTemplates2.dll
    rm -rf "$work/planted-install" "$temp"/*
    cp -r "$work/install" "$work/planted-install"
    rm "$work/planted-install/$missing" "$host/render-dialogs.exe"
    cp "$windows/Updater/$missing" "$host/"
    cp "$windows/Updater/$missing" "$temp/"
    mkdir -p "$work/control"
    cp -r "$windows/programs/." "$work/control/"
    rm "$work/control/$missing"
    (cd "$host" && WINEDEBUG=+loaddll "$wine" "$(windows_path "$work/control/render-dialogs.exe")" \
        "$(windows_path "$work/pictures")" en) >"$work/control.log" 2>&1 || true
    # wine's trace doubles the backslashes of a path.
    grep -qF '\\host\\'"$missing" "$work/control.log" ||
        fail "wine did not load a DLL planted in the current folder even without the restriction"

    sed -i "s|^Updater=.*|Updater=$(windows_path "$work/planted-install/Updater.exe")|" \
        "$host/minimal-host.ini"
    echo 1.0.0 >"$host/version"
    : >"$host/host.log"
    (cd "$host" && WINEDEBUG=+loaddll exec "$wine" minimal-host.exe) >>"$host/host.log" 2>&1 &
    refused() {
        grep -q "Cannot load library .*qtquicktemplates2plugin.dll" "$(updater_log)" 2>/dev/null
    }
    wait_for 120 refused || fail "Updater.exe did not refuse to load the planted $missing"
    grep -i "Loaded L\".*$missing\"" "$host/host.log" &&
        fail "Updater.exe loaded the planted $missing"
    echo "wine_update: a $missing planted in the current and the package's folder was not loaded"
}

update_once true
# The screen-scaling decision, taken from Windows' measures of Xvfb's 1280-pixel screen before
# the application object existed.
grep -rq 'screen scaling: logical width 1280, physical width 1280: high-DPI attributes set' \
    "$WINEPREFIX"/drive_c/users/*/AppData/Local/cache/Updater/log/Update ||
    fail "no screen-scaling decision from Windows' measures in the updater's log"
update_once false
fail_once
crash_once
plant_once
cleanup
trap - EXIT
rm -rf "$work"
echo "wine_update: two whole updates, a failing one, a crash report and a planted DLL under wine" \
    "passed"
