#!/usr/bin/env bash
# Renders the four dialogs (and the three message boxes of the update flow) to PNG files in
# ${1:-build/dialogs}, in English and Chinese, offscreen with the software back end.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build}
out=${1:-$build/dialogs}
cmake --build "$build" --target render-dialogs
export QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software
for language in en cn; do
    "$build/bin/render-dialogs" "$out" "$language"
done
echo "render-dialogs: pictures in $out"
