#!/usr/bin/env bash
# Runs a test program inside its own X server with a system tray (trayer), so that tray icons
# exist and can be clicked. Exits 77 (skipped) when Xvfb, trayer or xdotool is missing.
set -euo pipefail

for tool in Xvfb trayer xdotool; do command -v "$tool" >/dev/null || exit 77; done

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 400); do [[ -s $work/display ]] && break; sleep 0.05; done
[[ -s $work/display ]] || { echo "with-tray: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

trayer --edge top --align right --widthtype request --height 32 --SetDockType true 2>/dev/null &
pids+=($!)

QT_QPA_PLATFORM=xcb "$@"
