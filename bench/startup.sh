#!/usr/bin/env bash
# Start-up of the updater against a bare Qt program that only opens a WebSocket to the same host,
# side by side in one run, alternating; then the updater's resident memory when idle with no dialog
# and with the update-information dialog open (offered by a local update server).
#   bash bench/startup.sh
#   ROUNDS=7 SETTLE_MS=1000 BUILD_DIR=build BENCH_QPA=offscreen bash bench/startup.sh
# Target: (updater time to its registration frame - the fixed 150 ms link delay) / bare client time
# at most 1.5.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build}
[[ -f $build/build.ninja ]] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target Updater bareclient startuphost >/dev/null

# The updater keeps its settings and log under a home of its own for the run.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share
export QT_QPA_PLATFORM=${BENCH_QPA:-offscreen} QT_QUICK_BACKEND=software
"$build/bin/startuphost" "${ROUNDS:-7}" "${SETTLE_MS:-1000}" "$build/bin/Updater" "$build/bin/bareclient"
