#!/usr/bin/env bash
# Makes the home and XDG folders of each test afresh under <homes>/<test>, and its temporary and
# runtime folders under <short>/<number> (numbered from 0 in the order given), and the mark
# test_strays compares with. <short> must be this user's: one another user made is refused.
#   make-test-homes.sh <folder of the homes> <short folder> <test>...
set -euo pipefail
homes=$1
short=$2
shift 2
rm -rf "$homes"
mkdir -p "$homes"
if [[ -e $short || -L $short ]]; then
    [[ ! -L $short && -d $short && -O $short ]] ||
        { echo "test_homes: $short is not a folder of this user's" >&2; exit 1; }
    rm -rf "$short"
fi
# Fails when another user made it in between. Others may look in (nginx's workers serve from a
# test's temporary folder), never write.
mkdir -m 755 "$short"
number=0
for test in "$@"; do
    mkdir -p "$homes/$test"/{home,config,cache,data,state}
    mkdir -p "$short/$number/tmp"
    # Qt and D-Bus accept a runtime folder only with these rights.
    mkdir -m 700 "$short/$number/run"
    echo "$test" >"$short/$number/test"
    number=$((number + 1))
done
touch "$homes/.started"
