#!/usr/bin/env bash
# Runs one test executable with a throw-away HOME and XDG folders; with --x11, on its own Xvfb
# display with a window manager, so real-window tests never touch the developer's session.
set -u
x11=0
if [ "${1:-}" = "--x11" ]; then x11=1; shift; fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/quillfen-test.XXXXXX")
cleanup() {
    [ -n "${wm_pid:-}" ] && kill "$wm_pid" 2>/dev/null
    [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" \
       XDG_CACHE_HOME="$scratch/cache" XDG_RUNTIME_DIR="$scratch/runtime"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset QUILLFEN_SYNC_FOLDER

if [ $x11 -eq 1 ]; then
    for n in $(seq 90 140); do
        [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { display=":$n"; break; }
    done
    Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
    xvfb_pid=$!
    export DISPLAY="$display" QT_QPA_PLATFORM=xcb
    for _ in $(seq 1 100); do xdpyinfo >/dev/null 2>&1 && break; [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.05; done
    sleep 0.2
    openbox >"$scratch/wm.log" 2>&1 &
    wm_pid=$!
    sleep 0.3
else
    export QT_QPA_PLATFORM=offscreen
    unset DISPLAY
fi

if command -v dbus-run-session >/dev/null 2>&1; then
    dbus-run-session -- "$@"
else
    "$@"
fi
