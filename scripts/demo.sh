#!/usr/bin/env bash
# One whole update in one command: installs what is missing, builds, installs the updater into
# $BUILD_DIR/demo-install (the folder a vendor ships) and runs the demo against that copy.
#   scripts/demo.sh [--out <folder>] [--headless] [--help]
# With a usable display you click the dialogs; without one (or with --headless) they are clicked
# under Xvfb and pictured. See tools/demo/run-demo.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

# Arguments first, so --help and a bad --out answer before anything is installed or built.
for argument in "$@"; do
    case $argument in
        -h | --help)
            sed -n '2,/^set -euo/p' "$0" | sed -e '$d' -e 's/^# \{0,1\}//'
            echo
            bash tools/demo/run-demo.sh --help | sed -n '/^  *--out/,$p'
            exit 0 ;;
    esac
done
bash tools/demo/run-demo.sh --check-only "$@"

bash scripts/setup.sh demo
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" --target demo-parts --parallel "$(nproc)"
rm -rf "$build/demo-install"
cmake --install "$build" --prefix "$build/demo-install"
exec bash tools/demo/run-demo.sh --install "$build/demo-install" --bin "$build/bin" "$@"
