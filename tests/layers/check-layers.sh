#!/usr/bin/env bash
# Fails when a file under src/ includes a header from a folder above its own layer. The layers are
# the folders in the order src/CMakeLists.txt adds them, top first.
set -euo pipefail
src=${1:?usage: check-layers.sh <src folder>}

mapfile -t layers < <(sed -n 's/^add_subdirectory(\([a-z]*\))$/\1/p' "$src/CMakeLists.txt")
declare -A rank
for i in "${!layers[@]}"; do rank[${layers[$i]}]=$i; done

status=0
for layer in "${layers[@]}"; do
    while IFS=: read -r file _ included; do
        target=${included%%/*}
        [[ -n ${rank[$target]:-} ]] || continue
        if (( rank[$target] < rank[$layer] )); then
            echo "layer violation: $file includes $included ($layer is below $target)"
            status=1
        fi
    done < <(grep -Hno '#include "[a-z]*/[^"]*"' "$src/$layer"/*.h "$src/$layer"/*.cpp 2>/dev/null \
                 | sed 's/#include "\(.*\)"/\1/')
done
(( status == 0 )) && echo "layers: ${layers[*]} (top to bottom), no include points up"
exit $status
