#!/usr/bin/env bash
# Fails when a test of the build runs without its own home, XDG folders and temporary folder (the
# last value a test's environment gives each of them must lie in its folder under <homes>). Then
# lists what appeared since test_homes ran in the places tests used to leave things (the user's
# home and cache, the shared temporary folder). That list is a warning only: another run on the
# same account at the same time leaves things there too. It runs with the environment ctest was
# started with.
#   list-strays.sh <folder of the homes> <short folder> <ctest> <build folder>
set -euo pipefail
homes=$1
short=$2
ctest=$3
build=$4
started=$homes/.started
[[ -f $started ]] || { echo "test_strays: $started is missing: test_homes did not run" >&2; exit 1; }

"$ctest" --test-dir "$build" --show-only=json-v1 | python3 -c '
import json, sys
homes, short = sys.argv[1], sys.argv[2]
names = ("HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME",
         "XDG_RUNTIME_DIR", "TMPDIR")
shared = 0
taken = set()
for test in json.load(sys.stdin)["tests"]:
    if test["name"] in ("test_homes", "test_strays"):
        continue
    environment = {}
    for entry in next((p["value"] for p in test.get("properties", [])
                       if p["name"] == "ENVIRONMENT"), []):
        name, _, value = entry.partition("=")
        environment[name] = value
    own = homes + "/" + test["name"] + "/"
    outside = [name for name in names[:-2] if not environment.get(name, "").startswith(own)]
    # The temporary and runtime folders: one numbered folder under short for each test.
    folders = {environment.get(name, "").rpartition("/")[0] for name in names[-2:]}
    folder = folders.pop() if len(folders) == 1 else ""
    if not folder.startswith(short + "/") or folder in taken:
        outside += names[-2:]
    taken.add(folder)
    if outside:
        print("test_strays: %s runs without its own %s (in %s)"
              % (test["name"], ", ".join(outside), own), file=sys.stderr)
        shared += 1
sys.exit(1 if shared else 0)
' "$homes" "$short"

temp=${TMPDIR:-/tmp}
places=("$HOME/.qttest" "$HOME/.cache/Updater" "$temp/Updater-$(id -u)" "$temp/runtime-$(id -un)")
places+=("$HOME"/.cache/tst_* "$temp"/wine-??????)
# Wine's menu entries and file types.
places+=("$HOME/.config/menus" "$HOME/.local/share/applications" "$HOME/.local/share/mime")
strays=$(for place in "${places[@]}"; do
    [[ -e $place ]] && find "$place" -newer "$started" -print
done || true)
if [[ -n $strays ]]; then
    echo "test_strays: warning: these appeared outside the tests' folders during the run (from" \
         "this run, or another on this account meanwhile):"
    echo "$strays" | head -n 50
fi
echo "test_strays: every test runs with a home, XDG folders and temporary folder of its own"
