#!/usr/bin/env bash
# The folders under src/ form a stack: a file may include headers of its own
# folder and of the folders below it, never of one above. Bottom first:
#   resources, startup, store  no widgets, the ground of the program
#   widgets                    the shared controls and seams
#   dialogs                    the dialogs, which the commands may open
#   browse, editing, transfer  the commands; each sees only those left of it
#   ui                         the main window, which assembles them all
# A new folder goes into this list at its place; an include upwards is
# reported with its file and line, and so is a folder missing from the list.
# usage: check-layers.sh <source dir>
set -euo pipefail
src=${1:?usage: check-layers.sh <source dir>}/src
layers=(resources startup store widgets dialogs browse editing transfer ui)

rank() {
    local i
    for i in "${!layers[@]}"; do
        if [ "${layers[$i]}" = "$1" ]; then
            echo "$i"
            return
        fi
    done
    echo -1
}

status=0
for dir in "$src"/*/; do
    folder=$(basename "$dir")
    own=$(rank "$folder")
    if [ "$own" -lt 0 ]; then
        echo "src/$folder is not in the layer list of $0"
        status=1
        continue
    fi
    # file:line:#include "folder/name.h"
    while IFS= read -r hit; do
        [ -n "$hit" ] || continue
        included=$(sed -E 's/^[^:]*:[0-9]+:[[:space:]]*#[[:space:]]*include[[:space:]]*"([^/"]+)\/.*/\1/' <<<"$hit")
        other=$(rank "$included")
        [ "$other" -lt 0 ] && continue # not a folder of src (a file beside it)
        if [ "$other" -gt "$own" ]; then
            echo "src/${hit#"$src"/}: $folder may not include $included (it lies above)"
            status=1
        fi
    done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^/"]+/' "$dir" \
                 --include='*.h' --include='*.cpp' || true)
done
if [ "$status" -eq 0 ]; then
    echo "layers in order: ${layers[*]}"
fi
exit "$status"
