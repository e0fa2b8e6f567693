#!/usr/bin/env bash
# Makes the home, XDG folders and temporary folder of each test afresh, and the mark test_strays
# compares with.
#   make-test-homes.sh <folder of the homes> <test>...
set -euo pipefail
homes=$1
shift
rm -rf "$homes"
mkdir -p "$homes"
for test in "$@"; do
    mkdir -p "$homes/$test"/{home,config,cache,data,state,temp}
    # Qt and D-Bus accept a runtime folder only with these rights.
    mkdir -m 700 "$homes/$test/runtime"
done
touch "$homes/.started"
