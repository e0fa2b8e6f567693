#!/usr/bin/env bash
# The build of the shipped folder (tests off) holds the shipped programs and plug-ins and none of
# the helpers of the tests, the demo and the benchmarks.
set -euo pipefail
source=$1
work=$(mktemp -d /tmp/shipped-build.XXXXXX)
trap 'rm -rf "$work"' EXIT

cmake -S "$source" -B "$work" -G Ninja -DCMAKE_BUILD_TYPE=Release -DUPDATER_BUILD_TESTS=OFF \
    >"$work/configure.log" || { cat "$work/configure.log"; exit 1; }
targets=$(ninja -C "$work" -t targets all | sed -n 's/^\([^:]*\): .*/\1/p')
status=0
for wanted in bin/Updater bin/InstallerProcess/SetupRunner; do
    grep -qx "$wanted" <<<"$targets" || { echo "missing from the shipped build: $wanted"; status=1; }
done
for helper in testhost updateserver DemoHost DemoSetup render-dialogs draw-icons minimal-host \
              md5probe bareclient startuphost faulthost packageprobe; do
    if grep -qx "bin/$helper" <<<"$targets"; then
        echo "built with tests off: $helper"
        status=1
    fi
done
exit $status
