#!/usr/bin/env bash
# The application quits through its normal shutdown path (exit status 0) on SIGTERM and SIGINT.
set -u
app=$1
for sig in TERM INT; do
    store="$XDG_DATA_HOME/Quillfen-Demo/store.json"
    "$app" --demo &
    pid=$!
    # The demonstration writes its history once started; a loaded machine may take seconds.
    for _ in $(seq 1 600); do
        [ -e "$store" ] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
    done
    if ! kill -0 "$pid" 2>/dev/null || [ ! -e "$store" ]; then
        echo "the application did not start before SIG$sig"
        exit 1
    fi
    # Start-up still busy on the main thread could hold the signal past the watchdog's limit: wait
    # until the process has used no processor time for a moment.
    cpu() { awk '{print $14 + $15}' "/proc/$pid/stat" 2>/dev/null; }
    last=$(cpu)
    for _ in $(seq 1 300); do
        sleep 0.1
        now=$(cpu)
        [ "$now" = "$last" ] && break
        last=$now
    done
    # What is there after the signal is shutdown's own save.
    rm -f "$store"
    kill -s "$sig" "$pid"
    wait "$pid"
    status=$?
    if [ "$status" -ne 0 ]; then
        echo "SIG$sig: exit status $status"
        exit 1
    fi
    # Shutdown writes the store, owner-only.
    if [ "$(stat -c %a "$store" 2>/dev/null)" != "600" ]; then
        echo "SIG$sig: no owner-only store.json after shutdown"
        exit 1
    fi
    rm -f "$store"
done
echo "SIGTERM and SIGINT: clean exit"
