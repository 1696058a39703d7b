#!/usr/bin/env python3
"""The real application with a history of N clips under Xvfb + openbox: start to ready (when the first
copy it captures was made, copies 50 ms apart), resident memory and wake-ups per second when idle.
Medians of a few runs.
    bench/load-figures.py [application] [sizes...]
Each start gets a private session bus (dbus-daemon, as dbus-run-session would start it), started before the clock, as a
desktop's bus is there before its programs: without one Qt spends 110-250 ms trying to autolaunch a bus. Without
dbus-daemon the inherited DBUS_SESSION_BUS_ADDRESS is used, and the script says so when there is none."""
import json
import os
import statistics
import sys
import time
import uuid

sys.path.insert(0, os.path.dirname(__file__))
from x11session import Session, start_session_bus  # noqa: E402

RUNS = int(os.environ.get("RUNS", "3"))
IDLE = float(os.environ.get("IDLE", "20"))


def store_json(count):
    """Text clips like the in-process benchmarks': a few lines, every tenth rich text."""
    rtf = "{\\rtf1\\ansi{\\fonttbl\\f0\\fswiss Helvetica;}\\f0\\pard " + "x" * 600 + "}"
    html = "<html><body><p><b>" + "y" * 600 + "</b></p></body></html>"
    import base64
    rtf64, html64 = base64.b64encode(rtf.encode()).decode(), base64.b64encode(html.encode()).decode()
    history = []
    for i in range(count):
        clip = {"id": str(uuid.uuid4()).upper(), "type": "text",
                "text": f"Clip number {i}\nsecond line with some words about item {i * 7919 % 10007}\nthird line",
                "fileURLs": [], "sourceBundleID": f"org.example.Editor{i % 5}", "sourceAppName": f"Editor {i % 5}",
                "createdAt": 800000000.0 - i}
        if i % 10 == 0:
            clip.update(type="richText", rtfData=rtf64, htmlData=html64)
        history.append(clip)
    return json.dumps({"history": history, "pinboards": []}, separators=(",", ":"))


def status(pid, key):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    return 0


def switches(pid):
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{task}/status") as f:
            for line in f:
                if "ctxt_switches" in line:
                    total += int(line.split()[1])
    return total


def one_run(app, count, text):
    session = Session()
    bus = start_session_bus(session.env)
    try:
        os.makedirs(os.path.dirname(session.store), exist_ok=True)
        with open(session.store, "w") as f:
            f.write(text)
        import subprocess
        started = time.monotonic()
        session.app = subprocess.Popen([app], env=session.env, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
        # A probe every 50 ms: the first one captured was copied once the application was ready.
        copied = {}
        ready = None
        last_check = time.monotonic()
        while ready is None and time.monotonic() - started < 30:
            probe = f"ready probe {len(copied)}"
            copied[probe] = time.monotonic() - started
            session.copy(probe)
            time.sleep(0.05)
            if time.monotonic() - last_check > 0.5:
                last_check = time.monotonic()
                seen = [copied[t] for t in (session.texts() or ()) if t in copied]
                ready = min(seen) if seen else None
        time.sleep(3)
        pid = session.app.pid
        woke = switches(pid)
        time.sleep(IDLE)
        wakeups = (switches(pid) - woke) / IDLE
        rss = status(pid, "VmRSS") / 1024
        return ready, rss, wakeups
    finally:
        session.close()
        if bus:
            os.kill(bus, 15)


def main():
    app = sys.argv[1] if len(sys.argv) > 1 else "build/src/quillfen"
    sizes = [int(n) for n in sys.argv[2:]] or [10000, 50000]
    for count in sizes:
        text = store_json(count)
        runs = [one_run(app, count, text) for _ in range(RUNS)]
        ready = [r[0] for r in runs if r[0] is not None]
        print(f"{count} clips: start to ready {statistics.median(ready) * 1000:.0f} ms" if ready else
              f"{count} clips: never ready",
              f"| resident {statistics.median(r[1] for r in runs):.1f} MB"
              f" | idle {statistics.median(r[2] for r in runs):.2f} wake-ups/s ({RUNS} runs)", flush=True)


main()
