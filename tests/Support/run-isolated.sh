#!/usr/bin/env bash
# Runs one test executable with a throw-away HOME and XDG folders on a private session bus; with
# --x11, on its own Xvfb display with a window manager, so real-window tests never touch the
# developer's session. --keyring starts an unlocked keyring (Secret Service) on the private bus;
# --no-bus runs without any session bus. Both tell the tests through QUILLFEN_TEST_KEYRING.
# --compositor (with --x11) also runs a compositing manager (xcompmgr), told through
# QUILLFEN_TEST_COMPOSITOR.
set -u
x11=0
compositor=0
keyring=0
nobus=0
while [ $# -gt 0 ]; do
    case "$1" in
        --x11) x11=1 ;;
        --keyring) keyring=1 ;;
        --no-bus) nobus=1 ;;
        --compositor) compositor=1 ;;
        *) break ;;
    esac
    shift
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/quillfen-test.XXXXXX")
cleanup() {
    [ -n "${cm_pid:-}" ] && kill "$cm_pid" 2>/dev/null
    [ -n "${wm_pid:-}" ] && kill "$wm_pid" 2>/dev/null
    [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" \
       XDG_CACHE_HOME="$scratch/cache" XDG_RUNTIME_DIR="$scratch/runtime"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset QUILLFEN_SYNC_FOLDER QUILLFEN_INFO_OVERRIDE QUILLFEN_TEST_KEYRING QUILLFEN_TEST_COMPOSITOR QUILLFEN_TEST_WM_PID

if [ $x11 -eq 1 ]; then
    # Every real-window step waits with its own deadline; QtTest's five minutes a test function is only the
    # last guard, and a loaded machine takes longer for a table of program starts.
    export QTEST_FUNCTION_TIMEOUT="${QTEST_FUNCTION_TIMEOUT:-900000}"
    # Xvfb picks a free display itself and names it once it accepts connections: tests started at the same
    # moment (ctest --parallel) cannot pick the same number and end up sharing one server and clipboard.
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$scratch/display" >"$scratch/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 1 200); do
        [ -s "$scratch/display" ] && break
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.05
    done
    number=$(tr -dc 0-9 <"$scratch/display")
    [ -n "$number" ] || { echo "Xvfb did not start:" >&2; cat "$scratch/xvfb.log" >&2; exit 1; }
    display=":$number"
    export DISPLAY="$display" QT_QPA_PLATFORM=xcb
    for _ in $(seq 1 200); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
    sleep 0.2
    # Windows are framed and given the keyboard only once the window manager has announced itself
    # on the root window; a loaded machine can take seconds to get there, and a window manager that
    # could not connect in time is started again.
    managed=0
    for _ in 1 2 3; do
        openbox >"$scratch/wm.log" 2>&1 &
        wm_pid=$!
        for _ in $(seq 1 600); do
            xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && { managed=1; break; }
            kill -0 "$wm_pid" 2>/dev/null || break
            sleep 0.05
        done
        [ $managed -eq 1 ] && break
        kill "$wm_pid" 2>/dev/null
        sleep 0.5
    done
    if [ $managed -eq 0 ]; then
        echo "the window manager did not start:" >&2
        cat "$scratch/wm.log" "$scratch/xvfb.log" >&2
        exit 1
    fi
    # A test may stop the window manager for a moment, as a loaded one that answers late.
    export QUILLFEN_TEST_WM_PID=$wm_pid
    if [ $compositor -eq 1 ]; then
        # The tests wait until it owns the compositing selection.
        xcompmgr >"$scratch/cm.log" 2>&1 &
        cm_pid=$!
        export QUILLFEN_TEST_COMPOSITOR=xcompmgr
    fi
else
    export QT_QPA_PLATFORM=offscreen
    unset DISPLAY
fi

if [ $nobus -eq 1 ]; then
    unset DBUS_SESSION_BUS_ADDRESS
    export QUILLFEN_TEST_KEYRING=none
    "$@"
elif [ $keyring -eq 1 ]; then
    export QUILLFEN_TEST_KEYRING=running
    # The login keyring is made with an empty password (an empty line: end of input alone is no
    # password) and left unlocked, so nothing prompts. The test starts only once the daemon owns
    # the Secret Service name: a daemon started by bus activation would hold a locked keyring.
    dbus-run-session -- bash -c '
        echo | gnome-keyring-daemon --unlock --components=secrets >/dev/null || exit 1
        for _ in $(seq 1 100); do
            dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
                org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null \
                | grep -q "boolean true" && exec "$@"
            sleep 0.05
        done
        echo "the keyring did not start" >&2
        exit 1' keyring "$@"
elif command -v dbus-run-session >/dev/null 2>&1; then
    dbus-run-session -- "$@"
else
    "$@"
fi
