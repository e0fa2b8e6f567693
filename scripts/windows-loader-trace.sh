#!/usr/bin/env bash
# Which files of the shipped Windows folder nothing loads: every dialog (render-dialogs.exe, run
# from a copy of the shipped folder, in English and with a product name) and a whole update
# (tests/windows/wine_update.sh) run under wine's loader trace, and each DLL of the folder is
# looked up in that trace. Prints the DLLs that loaded and those that did not, so that what
# scripts/windows.sh leaves out can be proven again after a change of Qt or of the dialogs.
#
#   scripts/windows-loader-trace.sh <Windows build folder> <Linux build folder> [<trace file>]
#
# The Linux build folder provides the update server wine_update.sh talks to.
set -euo pipefail
windows=$(realpath "$1")
build=$(realpath "$2")
source=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d /tmp/wine-trace.XXXXXX)
trace=${3:-$work/trace.log}
source "$source/tools/demo/common.sh"
export WINEPREFIX=$work/prefix WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml,winedbg.exe="
wine=/usr/lib/wine/wine64
cleanup() {
    /usr/lib/wine/wineserver -k 2>/dev/null || true
    [[ -n ${xvfb_pid:-} ]] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work/folder" "$work/prefix"
}
trap cleanup EXIT

start_xvfb "$work/display" "$work/xvfb.log"
WINEDEBUG=-all "$wine" wineboot -i >/dev/null 2>&1
cp -r "$windows/Updater" "$work/folder"
cp "$windows/programs/render-dialogs.exe" "$work/folder/"
: >"$trace"
for product in "" "--product Acme Notes"; do
    # shellcheck disable=SC2086 # the product option is two words on purpose
    WINEDEBUG=+loaddll "$wine" "$work/folder/render-dialogs.exe" "Z:$work/pictures" en $product \
        >>"$trace" 2>&1 || true
done
WINE_UPDATE_TRACE=$trace bash "$source/tests/windows/wine_update.sh" "$windows" "$build" "$source" \
    >"$work/wine_update.log" 2>&1 || { cat "$work/wine_update.log" >&2; exit 1; }

# wine names each module it loads: Loaded L"C:\\...\\Qt6Core.dll" at ...
loaded=$(sed -n 's/.*Loaded L"\([^"]*\)".*/\1/p' "$trace" | sed 's/.*\\//' | tr 'A-Z' 'a-z' | sort -u)
unloaded=0
while read -r file; do
    name=$(basename "$file" | tr 'A-Z' 'a-z')
    if grep -qxF "$name" <<<"$loaded"; then
        echo "loaded    ${file#"$windows/Updater/"}"
    else
        echo "UNLOADED  ${file#"$windows/Updater/"}"
        unloaded=$((unloaded + 1))
    fi
done < <(find "$windows/Updater" -iname '*.dll' | sort)
echo "windows-loader-trace: $unloaded DLLs of the shipped folder were not loaded; trace in $trace"
