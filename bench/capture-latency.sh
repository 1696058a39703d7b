#!/usr/bin/env bash
# Under Xvfb with a window manager: the time from an xclip copy to the clip in memory, and the CPU
# the idle application costs per minute of polling. Build first (scripts/build).
#   bench/capture-latency.sh [idle seconds, default 60]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
idle=${1:-60}

echo "== copy to capture (in-process monitor, X11 clipboard, 0.4 s poll)"
QUILLFEN_BENCH=1 tests/Support/run-isolated.sh --x11 "$build/tests/tst_monitor_x11" CaptureLatencyBench 2>&1 |
    grep -E "QINFO|FAIL" | sed 's/^QINFO *: *CaptureLatencyBench::copyToCapture() //'

# Idle CPU of one run; with --demo the clipboard is not polled, so the difference is the poll's cost.
idle_cpu() {
tests/Support/run-isolated.sh --x11 bash -c '
    app=$1; idle=$2; shift 2
    "$app" "$@" >/dev/null 2>&1 &
    pid=$!
    sleep 5
    ticks() { awk "{print \$14 + \$15}" "/proc/$pid/stat"; }
    start=$(ticks)
    sleep "$idle"
    end=$(ticks)
    hz=$(getconf CLK_TCK)
    kill -TERM "$pid"; wait "$pid" || true
    awk -v t=$((end - start)) -v hz="$hz" -v s="$idle" \
        "BEGIN { printf \"cpu %.3f s in %d s: %.3f s per minute (%.3f%% of one core)\n\", t / hz, s, t / hz * 60 / s, t / hz / s * 100 }"
' _ "$build/src/quillfen" "$idle" "$@" 2>/dev/null
}
echo "== idle CPU of the application over ${idle} s, polling the clipboard"
idle_cpu
echo "== idle CPU over ${idle} s without polling (--demo)"
idle_cpu --demo
