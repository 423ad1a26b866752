#!/bin/sh
# Runs a command on a virtual screen of its own with openbox managing it, so
# that maximizing, the frame's place and closing are decided by a real window
# manager.   under-openbox.sh WIDTHxHEIGHT command [args...]
# The server picks a free display itself (-displayfd). Tests run in parallel,
# and servers that start at the same moment can trip over each other's
# display, so starts take turns (flock) and a start that fails is tried again.
set -eu
screen="$1"
shift
work="$(mktemp -d)"
wm=""
xvfb=""
stop_servers() {
    # Either may have ended already; that is no reason to stop cleaning up.
    [ -z "$wm" ] || kill "$wm" 2>/dev/null || true
    [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
    wait 2>/dev/null || true
    wm=""
    xvfb=""
}
cleanup() {
    stop_servers
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

# Waits up to 10 s for a condition (a command) to hold while process $1 runs.
wait_until() {
    pid="$1"
    shift
    i=0
    until "$@"; do
        i=$((i + 1))
        if [ "$i" -gt 200 ] || ! kill -0 "$pid" 2>/dev/null; then return 1; fi
        sleep 0.05
    done
}
display_written() { [ -s "$work/display" ]; }
# Ready once openbox has announced itself on the root window.
wm_announced() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }

# Starts Xvfb and openbox; fails (leaving nothing running) when either does not come up.
start_servers() {
    : >"$work/display"
    # Nothing of the servers may hold the caller's output open once they are orphaned.
    Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp 3>"$work/display" \
        >"$work/xvfb.log" 2>&1 </dev/null 9>&- &
    xvfb=$!
    if ! wait_until "$xvfb" display_written; then
        echo "Xvfb did not start:" >&2
        cat "$work/xvfb.log" >&2
        stop_servers
        return 1
    fi
    DISPLAY=":$(head -n 1 "$work/display")"
    export DISPLAY
    unset WAYLAND_DISPLAY

    openbox --sm-disable >"$work/openbox.log" 2>&1 </dev/null 9>&- &
    wm=$!
    if ! wait_until "$wm" wm_announced; then
        echo "openbox did not start on $DISPLAY:" >&2
        cat "$work/openbox.log" >&2
        stop_servers
        return 1
    fi
}

# Starts take turns: the lock is held from the server's start until openbox is up.
exec 9>"${TMPDIR:-/tmp}/quillo-under-openbox.lock"
flock 9
attempt=1
until start_servers; do
    if [ "$attempt" -ge 3 ]; then
        echo "the screen did not start in $attempt attempts" >&2
        exit 1
    fi
    attempt=$((attempt + 1))
    echo "starting the screen again (attempt $attempt of 3)" >&2
done
flock -u 9
exec 9>&-

status=0
"$@" || status=$?
exit "$status"
