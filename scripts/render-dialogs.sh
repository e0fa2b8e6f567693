#!/usr/bin/env bash
# Renders the four dialogs (and the three message boxes of the update flow) to PNG files in
# ${1:-build/dialogs}, in English and Chinese, offscreen with the software back end, each once as
# it looks by default and once with a product's name and icon (<language>-product-*). When the
# Windows build is there (scripts/windows.sh, ${WINDOWS_BUILD_DIR:-build-windows}), the same
# pictures from the Windows build under wine on Xvfb go beside them, in <folder>/windows.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build}
out=$(realpath -m "${1:-$build/dialogs}")
cmake --build "$build" --target render-dialogs
product=(--product "Acme Notes")
render() {
    QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software "$build/bin/render-dialogs" "$out" "$@"
}
for language in en cn; do
    render "$language"
    render "$language" "${product[@]}"
done
echo "render-dialogs: pictures in $out"

programs=${WINDOWS_BUILD_DIR:-build-windows}/programs
[[ -f $programs/render-dialogs.exe ]] || exit 0
source tools/demo/common.sh
work=$(mktemp -d /tmp/render-dialogs-wine.XXXXXX)
export WINEPREFIX=$work/prefix WINEARCH=win64 WINEDEBUG=-all
# No prompts to install wine's .NET or HTML engines; a crash ends the program instead of waiting
# in wine's debugger.
export WINEDLLOVERRIDES="mscoree,mshtml,winedbg.exe="
cleanup() {
    /usr/lib/wine/wineserver -k 2>/dev/null || true
    kill "${xvfb_pid:-}" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
start_xvfb "$work/display" "$work/xvfb.log"
/usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1
for language in en cn; do
    (cd "$programs" && /usr/lib/wine/wine64 render-dialogs.exe "Z:$out/windows" "$language")
    (cd "$programs" && /usr/lib/wine/wine64 render-dialogs.exe "Z:$out/windows" "$language" \
        "${product[@]}")
done
echo "render-dialogs: pictures of the Windows build under wine in $out/windows"
