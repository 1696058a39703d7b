#!/usr/bin/env python3
"""How long the real application takes to end on SIGTERM while idle, in a desktop session like a user's: Xvfb +
openbox, with a system tray (trayer, an XEmbed tray) and a session bus unless told otherwise.
    bench/quit-time.py [application] [--no-tray] [--no-bus] [--display :N]
Env RUNS (default 10). Prints each run's time from the signal to the process's end, its exit status and any line
the quit watchdog printed, then the median and the longest."""
import os
import shutil
import signal
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
from x11session import Session, start_session_bus  # noqa: E402

RUNS = int(os.environ.get("RUNS", "10"))


def onboarded(session):
    conf = os.path.join(session.env["XDG_CONFIG_HOME"], "Quillfen", "Quillfen.conf")
    try:
        with open(conf) as f:
            return "onboarded=true" in f.read()
    except FileNotFoundError:
        return False


def cpu_time(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def one_run(app, tray, bus, display):
    session = Session(display)
    background = []
    bus_pid = start_session_bus(session.env) if bus else None
    try:
        if tray:
            background.append(subprocess.Popen(["trayer", "--edge", "top", "--align", "right", "--widthtype",
                                                "request", "--height", "24"], env=session.env,
                                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            time.sleep(0.5)
        session.app = subprocess.Popen([app], env=session.env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        deadline = time.monotonic() + 30
        while not onboarded(session) and time.monotonic() < deadline:
            time.sleep(0.05)
        # Idle: no processor time used for a moment.
        last = cpu_time(session.app.pid)
        while time.monotonic() < deadline:
            time.sleep(0.3)
            now = cpu_time(session.app.pid)
            if now == last:
                break
            last = now
        started = time.monotonic()
        session.app.send_signal(signal.SIGTERM)
        status = session.app.wait(60)
        took = time.monotonic() - started
        said = session.app.stderr.read().decode(errors="replace").strip()
        session.app = None
        return took, status, said
    finally:
        for process in background:
            process.terminate()
            process.wait()
        session.close()
        if bus_pid:
            os.kill(bus_pid, signal.SIGTERM)


def main():
    args = sys.argv[1:]
    tray = "--no-tray" not in args
    bus = "--no-bus" not in args
    display = None
    if "--display" in args:
        display = args[args.index("--display") + 1]
        args.remove(display)
    args = [a for a in args if not a.startswith("--")]
    app = args[0] if args else "build/src/quillfen"
    if tray and not shutil.which("trayer"):
        sys.exit("trayer is not installed (apt-get install trayer), or pass --no-tray")
    times = []
    for run in range(RUNS):
        took, status, said = one_run(app, tray, bus, display)
        times.append(took)
        print(f"run {run + 1}: {took * 1000:.0f} ms, exit status {status}" + (f" ({said})" if said else ""),
              flush=True)
    print(f"tray {'on' if tray else 'off'}, session bus {'on' if bus else 'off'}: median {statistics.median(times) * 1000:.0f} ms,"
          f" longest {max(times) * 1000:.0f} ms ({RUNS} runs)")


main()
