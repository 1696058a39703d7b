#!/usr/bin/env bash
# The application quits through its normal shutdown path (exit status 0) on SIGTERM and SIGINT.
set -u
app=$1
for sig in TERM INT; do
    "$app" --demo &
    pid=$!
    sleep 1.5
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "the application exited before SIG$sig"
        exit 1
    fi
    kill -s "$sig" "$pid"
    wait "$pid"
    status=$?
    if [ "$status" -ne 0 ]; then
        echo "SIG$sig: exit status $status"
        exit 1
    fi
    # Shutdown writes the store, owner-only.
    store="$XDG_DATA_HOME/Quillfen-Demo/store.json"
    if [ "$(stat -c %a "$store" 2>/dev/null)" != "600" ]; then
        echo "SIG$sig: no owner-only store.json after shutdown"
        exit 1
    fi
    rm -f "$store"
done
echo "SIGTERM and SIGINT: clean exit"
