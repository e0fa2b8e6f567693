#!/usr/bin/env bash
# Builds the updater and shows how to start it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" --parallel "$(nproc)"
cat <<TXT

Built: $build/bin/Updater
Start it as the host application does, with five arguments:
  $build/bin/Updater <module name> ws://127.0.0.1:<port> <language> <organisation> <application>
TXT
