#!/usr/bin/env bash
# Fails when any of the given programs holds the text of the source folder.
#   check-build-paths.sh <source folder> <program>...
set -euo pipefail
source=$1
shift
found=0
for program in "$@"; do
    [[ -f $program ]] || { echo "build_paths: $program is missing" >&2; exit 1; }
    count=$(grep -a -o -F "$source" "$program" | wc -l || true)
    if ((count > 0)); then
        echo "build_paths: $program names $source $count times" >&2
        found=1
    fi
done
((found == 0)) && echo "build_paths: $# programs name no build folder"
exit "$found"
