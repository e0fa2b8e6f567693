#!/usr/bin/env bash
# Finds the updater's dialogs on the X display in $DISPLAY and presses their buttons with real
# pointer events (xdotool), the way a person would. Shared by the demo and the out-of-process
# update test.
#
#   dialog-driver.sh wait <dialog> [--not <id>]... [--timeout <s>]   print the id of a visible
#                                                                     dialog window of that kind
#   dialog-driver.sh press <id> <dialog> <left|middle|right>         click that button
#   dialog-driver.sh keys <id> <key>...                              give the window the keyboard
#                                                                     focus as a window manager
#                                                                     would, then type the keys
#                                                                     (xdotool names: Return, Tab,
#                                                                     shift+Tab, space, Down...)
#   dialog-driver.sh focused                                         print the id of the window
#                                                                     with the keyboard focus
#   dialog-driver.sh shot <id> <file.png>                            save a picture of the window
#   dialog-driver.sh gone <id> [--timeout <s>]                       wait until it is not shown
#
# <dialog> is info (update information), message (loading, latest version, retry, completion) or
# progress. A dialog is told apart by its size; two of one size by the ids given with --not.
# Exit code 1 when a wait times out (default 60 s), 2 on a usage error.
set -euo pipefail

# The shadow band the dialog host puts around its view, in pixels.
readonly shadow=5

usage() {
    sed -n '2,/^set -euo/p' "$0" | sed -e '$d' -e 's/^# \{0,1\}//' >&2
    exit 2
}

# Window size, and the right margin, bottom margin and left-button centre of each view's buttons:
# the numbers of the QML views' layouts.
dialog_geometry() {
    case $1 in
        info) echo "670 430 50 30 115" ;;
        message) echo "530 210 30 30 95" ;;
        progress) echo "530 210 30 30 115" ;;
        *) echo "dialog-driver: unknown dialog \"$1\"" >&2; exit 2 ;;
    esac
}

window_size() {
    local WIDTH HEIGHT
    eval "$(xdotool getwindowgeometry --shell "$1" 2>/dev/null | grep -E '^(WIDTH|HEIGHT)=')"
    echo "${WIDTH:-0} ${HEIGHT:-0}"
}

is_visible() {
    xdotool search --onlyvisible --class . 2>/dev/null | grep -qx "$1"
}

cmd_wait() {
    local dialog=$1 timeout=60
    local -a skip=()
    shift
    while [[ $# -gt 0 ]]; do
        case $1 in
            --not) skip+=("$2"); shift 2 ;;
            --timeout) timeout=$2; shift 2 ;;
            *) usage ;;
        esac
    done
    read -r width height _ <<<"$(dialog_geometry "$dialog")"
    local deadline=$((SECONDS + timeout)) id
    while ((SECONDS < deadline)); do
        for id in $(xdotool search --onlyvisible --class . 2>/dev/null); do
            [[ " ${skip[*]} " == *" $id "* ]] && continue
            if [[ $(window_size "$id") == "$width $height" ]]; then
                echo "$id"
                return 0
            fi
        done
        sleep 0.1
    done
    echo "dialog-driver: no $dialog dialog within $timeout s" >&2
    return 1
}

cmd_press() {
    local id=$1 dialog=$2 button=$3
    read -r width height margin bottom left <<<"$(dialog_geometry "$dialog")"
    local y=$((height - shadow - bottom - 15)) x
    case $button in
        right) x=$((width - shadow - margin - 60)) ;;
        middle) x=$((width - shadow - margin - 120 - 20 - 60)) ;;
        left) x=$left ;;
        *) usage ;;
    esac
    # Press and release at rest on the button, as a hand would, so the view sees a click.
    xdotool mousemove --window "$id" "$x" "$y" sleep 0.1 click 1
}

cmd_keys() {
    local id=$1
    shift
    # The updater's dialogs are not managed by a window manager, so they get the focus directly.
    xdotool windowfocus --sync "$id"
    # A pause between keys, as a hand would leave, lets each one take effect.
    xdotool key --delay 200 "$@"
}

cmd_shot() {
    # The window's first frame may still be on its way when it is mapped.
    sleep 0.5
    import -window "$1" "$2"
}

cmd_gone() {
    local id=$1 timeout=60
    [[ ${2:-} == --timeout ]] && timeout=$3
    local deadline=$((SECONDS + timeout))
    while ((SECONDS < deadline)); do
        is_visible "$id" || return 0
        sleep 0.1
    done
    echo "dialog-driver: window $id still shown after $timeout s" >&2
    return 1
}

[[ $# -ge 1 ]] || usage
if [[ $1 == focused ]]; then
    xdotool getwindowfocus
    exit 0
fi
[[ $# -ge 2 ]] || usage
command=$1
shift
case $command in
    wait) cmd_wait "$@" ;;
    press) [[ $# -eq 3 ]] || usage; cmd_press "$@" ;;
    keys) [[ $# -ge 2 ]] || usage; cmd_keys "$@" ;;
    shot) [[ $# -eq 2 ]] || usage; cmd_shot "$@" ;;
    gone) cmd_gone "$@" ;;
    *) usage ;;
esac
