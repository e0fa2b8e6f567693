#!/usr/bin/env bash
# Lists what appeared since test_homes ran in the places tests used to leave things (the user's
# home and cache, the shared temporary folder), and fails when there is any. It runs with the
# environment ctest was started with.
#   list-strays.sh <folder of the homes>
set -euo pipefail
started=$1/.started
[[ -f $started ]] || { echo "test_strays: $started is missing: test_homes did not run" >&2; exit 1; }
temp=${TMPDIR:-/tmp}
places=("$HOME/.qttest" "$HOME/.cache/Updater" "$temp/Updater-$(id -u)" "$temp/runtime-$(id -un)")
places+=("$HOME"/.cache/tst_* "$temp"/wine-??????)
# Wine's menu entries and file types.
places+=("$HOME/.config/menus" "$HOME/.local/share/applications" "$HOME/.local/share/mime")
strays=$(for place in "${places[@]}"; do
    [[ -e $place ]] && find "$place" -newer "$started" -print
done || true)
if [[ -n $strays ]]; then
    echo "test_strays: the tests (or another run on this account meanwhile) left these" \
         "outside their folders:" >&2
    echo "$strays" | head -n 50 >&2
    exit 1
fi
echo "test_strays: nothing left outside the tests' folders"
