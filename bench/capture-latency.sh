#!/usr/bin/env bash
# Under Xvfb with a window manager: the time from an xclip copy to the clip in memory; the real
# application taking a burst of copies; the real application while a clipboard owner never answers;
# and the CPU and wake-ups the idle application costs. Build first (scripts/build).
#   bench/capture-latency.sh [idle seconds, default 60]
# BURST_COPIES (default 100) and BURST_GAP (default 0.1 s) shape the burst.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
idle=${1:-60}
app="$build/src/quillfen"
hung=$(mktemp "${TMPDIR:-/tmp}/hung-owner.XXXXXX")
trap 'rm -f "$hung"' EXIT
cc -O1 -o "$hung" bench/hung-owner.c $(pkg-config --cflags --libs xcb)
export BURST_COPIES=${BURST_COPIES:-100} BURST_GAP=${BURST_GAP:-0.1}

echo "== copy to capture (in-process monitor, X11 clipboard)"
QUILLFEN_BENCH=1 tests/Support/run-isolated.sh --x11 "$build/tests/tst_monitor_x11" CaptureLatencyBench 2>&1 |
    grep -E "QINFO|FAIL" | sed 's/^QINFO *: *CaptureLatencyBench::copyToCapture() //'

# Functions shared by the runs of the real application; each run has its own display and home.
common='
start_app() {
    "$app" "$@" >/dev/null 2>&1 &
    pid=$!
    sleep 4
}
# Ends the application and prints how long it took to go.
stop_app() {
    local t0=$(date +%s%N)
    kill -TERM "$pid"
    wait "$pid" || true
    echo "quit after SIGTERM: $(( ($(date +%s%N) - t0) / 1000000 )) ms"
}
copy() { printf "%s" "$1" | xclip -selection clipboard -i; }
# Clips in store.json whose text starts with $1.
kept() { jq --arg p "$1" "[.history[]? | select((.text // \"\") | startswith(\$p))] | length" \
    "$XDG_DATA_HOME/Norvash/store.json" 2>/dev/null || echo 0; }
# Milliseconds from the shortcut to the bar on screen, then closes it.
open_bar() {
    local t0=$(date +%s%N) shown=""
    xdotool key super+shift+v
    for _ in $(seq 1 400); do
        shown=$(xdotool search --onlyvisible --name "Quillfen Paste Bar" 2>/dev/null | head -1 || true)
        [ -n "$shown" ] && break
        sleep 0.025
    done
    if [ -n "$shown" ]; then echo "bar shown after $(( ($(date +%s%N) - t0) / 1000000 )) ms"; else echo "bar never shown"; fi
    sleep 0.5
    xdotool key Escape
    sleep 0.5
}
'

echo "== burst: $BURST_COPIES copies ${BURST_GAP} s apart into the real application"
tests/Support/run-isolated.sh --x11 bash -c "$common"'
    app=$1
    start_app
    for i in $(seq 1 "$BURST_COPIES"); do copy "burst $i"; sleep "$BURST_GAP"; done
    sleep 1
    stop_app >/dev/null
    echo "kept $(kept "burst ") of $BURST_COPIES"
' _ "$app" 2>/dev/null

echo "== an owner that never answers takes the clipboard before each of 10 copies"
tests/Support/run-isolated.sh --x11 bash -c "$common"'
    app=$1 hung=$2
    start_app
    open_bar
    owners=()
    for i in $(seq 1 10); do
        "$hung" >/dev/null & owners+=($!)
        sleep 0.3
        copy "after hung $i"
        sleep 0.3
    done
    "$hung" >/dev/null & owners+=($!)
    sleep 0.3
    open_bar
    stop_app
    kill "${owners[@]}" 2>/dev/null || true
    echo "kept $(kept "after hung ") of 10"
' _ "$app" "$hung" 2>/dev/null

# Idle CPU and wake-ups (context switches of all threads) of one run; with --demo the clipboard is
# not watched, so the difference is what watching costs.
idle_cost() {
tests/Support/run-isolated.sh --x11 bash -c '
    app=$1; idle=$2; shift 2
    "$app" "$@" >/dev/null 2>&1 &
    pid=$!
    sleep 5
    ticks() { awk "{print \$14 + \$15}" "/proc/$pid/stat"; }
    switches() { cat /proc/$pid/task/*/status | awk "/ctxt_switches/ { n += \$2 } END { print n }"; }
    start=$(ticks); woke=$(switches)
    sleep "$idle"
    end=$(ticks); woke=$(( $(switches) - woke ))
    hz=$(getconf CLK_TCK)
    kill -TERM "$pid"; wait "$pid" || true
    awk -v t=$((end - start)) -v hz="$hz" -v s="$idle" -v w="$woke" \
        "BEGIN { printf \"cpu %.3f s in %d s: %.3f s per minute (%.3f%% of one core); %.2f wake-ups per second\n\", t / hz, s, t / hz * 60 / s, t / hz / s * 100, w / s }"
' _ "$app" "$idle" "$@" 2>/dev/null
}
echo "== idle over ${idle} s, watching the clipboard"
idle_cost
echo "== idle over ${idle} s without watching (--demo)"
idle_cost --demo
