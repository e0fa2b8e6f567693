#!/usr/bin/env bash
# scripts/render-dialogs.sh makes every picture of the dialogs in English and Chinese, each once
# as it looks by default and once with a product's name (<language>-product-<picture>.png).
#   check-render-dialogs.sh <build folder> <source folder>
set -euo pipefail
build=$1
source=$2
out=$(mktemp -d /tmp/render-dialogs-test.XXXXXX)
trap 'rm -rf "$out"' EXIT

# Without a Windows build beside it, the script renders the Linux pictures only.
BUILD_DIR=$build WINDOWS_BUILD_DIR=$out/no-windows-build bash "$source/scripts/render-dialogs.sh" \
    "$out" >"$out/log" 2>&1 || { cat "$out/log"; exit 1; }
status=0
for language in en cn; do
    pictures=$(cd "$out" && ls "$language"-*.png | grep -v -- "^$language-product-" || true)
    [[ -n $pictures ]] || { echo "no $language pictures"; status=1; }
    for picture in $pictures; do
        named=$language-product-${picture#"$language"-}
        [[ -s $out/$named ]] || { echo "missing: $named"; status=1; }
    done
done
exit $status
