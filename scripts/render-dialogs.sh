#!/usr/bin/env bash
# Renders the four dialogs (and the three message boxes of the update flow) to PNG files in
# ${1:-build/dialogs}, in English and Chinese, offscreen with the software back end: as they
# look by default, and with a product's name and icon in the title strips (<lang>-product-*).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build}
out=${1:-$build/dialogs}
cmake --build "$build" --target render-dialogs
export QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software
"$build/bin/render-dialogs" "$out" en
"$build/bin/render-dialogs" "$out" en --product "Acme Notes"
"$build/bin/render-dialogs" "$out" cn
"$build/bin/render-dialogs" "$out" cn --product "艾克米笔记"
echo "render-dialogs: pictures in $out"
