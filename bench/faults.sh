#!/usr/bin/env bash
# The updater against a flooding update server and a host that repeats its update command:
# peak resident memory and log size for an answer of 300 MB, and the dialogs and memory after
# 100 "setUpdate" commands in a row against one check's figure.
#   bash bench/faults.sh
#   FLOOD_MB=1000 COMMANDS=100 BUILD_DIR=build bash bench/faults.sh
# Targets: under 100 MiB resident and under 1 MiB of log for the flood; at most one
# update-information dialog and memory within 20 MiB of one check's figure for the commands.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build}
[[ -f $build/build.ninja ]] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target Updater faulthost >/dev/null

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export QT_QPA_PLATFORM=${BENCH_QPA:-offscreen} QT_QUICK_BACKEND=software
"$build/bin/faulthost" "${FLOOD_MB:-300}" "${COMMANDS:-100}" "$build/bin/Updater" "$home"
