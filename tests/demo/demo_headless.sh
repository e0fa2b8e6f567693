#!/usr/bin/env bash
# Installs the shipped folder into a temporary prefix and runs the demo there under Xvfb, then
# checks what a person would: the package wrote version 2.0.0, each dialog has its picture, the
# timeline holds every step, the updater ran from the installed copy, and no process is left.
#   demo_headless.sh <build folder> <tools/demo folder>
set -euo pipefail
build=$1
demo=$2
work=$(mktemp -d /tmp/demo-test.XXXXXX)

fail() {
    echo "demo_headless: FAILED: $*; the run is kept in $work" >&2
    exit 1
}

cmake --install "$build" --prefix "$work/install" >/dev/null
for file in Updater InstallerProcess/SetupRunner PublicPlugin/{BulkFetch,TaskRelay,Locale}Plugin.so \
    PublicPlugin/QmlViewFactoryPlugin.so; do
    [[ -f $work/install/$file ]] || fail "the install has no $file"
done

bash "$demo/run-demo.sh" --headless --install "$work/install" --bin "$build/bin" --out "$work/out" \
    || fail "the demo ended with code $?"

[[ $(cat "$work/out/host/version") == 2.0.0 ]] || fail "the package did not install version 2.0.0"
for picture in 1-offer 2-progress 3-progress-later 4-complete; do
    # A blank capture compresses to almost nothing; a drawn dialog does not.
    size=$(stat -c %s "$work/out/pictures/$picture.png" 2>/dev/null || echo 0)
    ((size > 4000)) || fail "the picture $picture.png is missing or blank ($size bytes)"
done
# The timeline tells each step in a sentence, never in the logs' own lines.
for step in 'asked the update service whether' 'version 2.0.0 is available' \
    'download of the package began' 'how far the download had got' 'matched the MD5 digest' \
    'signature held' 'started the installer launcher' 'saw your program end' \
    'ran the package' 'started your program again' 'now runs version 2.0.0'; do
    grep -q "^[0-9:.]*  .*$step" "$work/out/timeline.txt" || fail "the timeline has no \"$step\""
done
if grep -q -- '----\|下载\|checkMd5' "$work/out/timeline.txt"; then
    fail "the timeline holds raw log lines"
fi
grep -q -- "-----exePath \"$work/install/Updater\"" "$work/out/logs"/Update/*.log \
    || fail "the download worker did not run from the installed copy"
for pid in $(ls /proc | grep -E '^[0-9]+$'); do
    case $(readlink "/proc/$pid/exe" 2>/dev/null) in
        "$work"/*) fail "process $pid ($(readlink "/proc/$pid/exe")) is still running" ;;
    esac
done
rm -rf "$work"
echo "demo_headless: the whole update went through from the installed copy"
