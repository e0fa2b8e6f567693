# Shell pieces shared by the demo and the tests that drive the installed updater; sourced.

# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        ((SECONDS < deadline)) || return 1
        sleep 0.2
    done
}

# The processes whose executable lies under one of the given folders: those a run started and
# those started on their behalf (the updater, its worker, the launcher, the host started again).
processes_under() {
    local pid exe folder
    for pid in $(ls /proc | grep -E '^[0-9]+$'); do
        exe=$(readlink "/proc/$pid/exe" 2>/dev/null) || continue
        for folder in "$@"; do
            [[ $exe == "$folder"/* ]] && { echo "$pid"; break; }
        done
    done
    return 0
}

# Starts Xvfb on a free display, writing its number to $1 and its output to $2; its pid in
# xvfb_pid. Fails when it does not serve within 20 s. -noreset: a server resetting as its last
# client leaves refuses the next one, such as the host started again after the first updater.
start_xvfb() {
    local display_file=$1 log=$2
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$display_file" \
        >"$log" 2>&1 &
    xvfb_pid=$!
    numbered() { grep -qE '^[0-9]+$' "$display_file"; }
    wait_for 20 numbered || { kill "$xvfb_pid" 2>/dev/null; return 1; }
    export DISPLAY=:$(cat "$display_file")
}

# Starts updateserver ($1) for the release config $2, its output in $3; its pid in server_pid and
# its update port in update_port. Fails when it does not listen within 30 s.
start_update_server() {
    local program=$1 config=$2 log=$3
    "$program" --config "$config" >"$log" 2>&1 &
    server_pid=$!
    listening() { grep -q 'listening update-port=' "$log"; }
    wait_for 30 listening || return 1
    update_port=$(sed -n 's/.*listening update-port=\([0-9]*\).*/\1/p' "$log")
}
