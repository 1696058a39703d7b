#!/usr/bin/env python3
"""Another program's primary selection pasted with a middle click into the bar's search field of the real
application, as that program lists more and more targets, and once more when it never hands its text over. Reports, for
each, the longest the bar took to answer the window manager's ping from the paste on (its interface thread held), and
how long after the paste the text was handed over. The hold should stay flat as the targets grow.

Then, against an owner of the primary selection that never hands its text over and one that hands it over one byte
every 0.5 s, a fresh start of the application for each count of middle clicks: the clicks, then copies made elsewhere
(--copies, --gap seconds apart, the first right after the clicks). Reports how often the owner was asked for its text,
from the first request to the last request or piece taken, how long the first copy took to be kept, and how many
copies were kept. Asked once, whatever the clicks, and every copy kept: capture never waits behind the field's reads.

With --before, an older build is measured the same way beside it.

    bench/primary-paste.py [--app build/src/quillfen] [--before OTHER] [--targets 0,1000,10000,100000]
                           [--clicks 1,10,100] [--copies 5] [--gap 2] [--display :N]
"""
import argparse
import os
import select
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(__file__))
from x11session import Session  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# Qt waits 5 s for an owner that does not answer; a silent owner is watched a little longer.
SILENT_WATCH = 7.0
# After the text came, the ping goes on this long, so that a hold that follows it is seen too.
SETTLE = 1.0
# After the last copy, how long its clips may take to be kept.
KEPT_WATCH = 20.0
# From the bar's left edge: the brand, the History and Browser tabs and New Pinboard, then the search field's
# magnifier; its text starts past that.
SEARCH_TEXT_X = 420


def xdotool(session, *arguments):
    return subprocess.run(["xdotool", *arguments], env=session.env, capture_output=True, text=True).stdout.strip()


def open_bar(session):
    for _ in range(20):
        bar = xdotool(session, "search", "--onlyvisible", "--name", "Quillfen Paste Bar")
        if bar:
            time.sleep(0.6)
            return bar.split()[0]
        xdotool(session, "key", "super+shift+v")
        time.sleep(1.0)
    return None


def search_field(session, bar):
    """Where the search field's text goes in a bar without pinboards: past the tabs, in the 61 px top bar."""
    geometry = dict(line.split("=") for line in xdotool(session, "getwindowgeometry", "--shell", bar).splitlines())
    return int(geometry["X"]) + SEARCH_TEXT_X, int(geometry["Y"]) + 30


def paste(session, probe_binary, bar, field, targets, silent):
    """Milliseconds the bar was held at the most, and until the text was handed over (None: never)."""
    probe = subprocess.Popen([probe_binary, bar, str(targets), *(["silent"] if silent else [])], env=session.env,
                             stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    if probe.stdout.readline().strip() != "owned":
        sys.exit("the selection probe did not take PRIMARY")
    xdotool(session, "mousemove", str(field[0]), str(field[1]))
    time.sleep(0.3)
    started = time.monotonic()
    xdotool(session, "click", "2")
    served = None
    deadline = started + (SILENT_WATCH if silent else 180)
    while served is None and time.monotonic() < deadline:
        ready, _, _ = select.select([probe.stdout], [], [], 0.05)
        if ready and probe.stdout.readline().strip() == "served":
            served = (time.monotonic() - started) * 1000
    time.sleep(SETTLE)
    out, _ = probe.communicate("\n", timeout=240)
    longest = next((int(line.split()[1]) for line in out.splitlines() if line.startswith("longest")), -1)
    xdotool(session, "key", "ctrl+a", "BackSpace")
    return longest / 1e6, served


def bar_session(app, display):
    """A session running the application with its bar open: the session, the bar and where its search field is."""
    session = Session(display)
    if not session.start_app(os.path.abspath(app)):
        session.close()
        sys.exit(f"{app} never saved a copy")
    bar = open_bar(session)
    if not bar:
        session.close()
        sys.exit(f"{app}: the bar did not open")
    return session, bar, search_field(session, bar)


def measure(app, probe_binary, counts, display):
    session, bar, field = bar_session(app, display)
    try:
        results = {}
        for count in counts:
            results[count] = paste(session, probe_binary, bar, field, count, False)
        results["silent"] = paste(session, probe_binary, bar, field, 0, True)
        return results
    finally:
        session.close()


def start_probe(session, probe_binary, bar, mode):
    probe = subprocess.Popen([probe_binary, bar, "0", mode], env=session.env, stdin=subprocess.PIPE,
                             stdout=subprocess.PIPE, text=True)
    if probe.stdout.readline().strip() != "owned":
        sys.exit("the selection probe did not take PRIMARY")
    return probe


def clicks_then_copies(app, probe_binary, mode, clicks, copies, gap, display):
    """Middle clicks against the owner, then copies: (requests for the text, seconds from the first request to the last
    request or piece taken, seconds until the first copy was kept or None, copies kept)."""
    session, bar, field = bar_session(app, display)
    try:
        probe = start_probe(session, probe_binary, bar, mode)
        xdotool(session, "mousemove", str(field[0]), str(field[1]))
        time.sleep(0.3)
        xdotool(session, "click", "--repeat", str(clicks), "--delay", "30", "2")
        texts = [f"copied after {clicks} clicks {i}" for i in range(copies)]
        made = []
        kept_at = {}

        def look():
            stored = session.texts() or set()
            for i, text in enumerate(texts[:len(made)]):
                if i not in kept_at and text in stored:
                    kept_at[i] = time.monotonic()

        for i, text in enumerate(texts):
            made.append(time.monotonic())
            session.copy(text)
            until = time.monotonic() + (gap if i + 1 < copies else KEPT_WATCH)
            while time.monotonic() < until and len(kept_at) < len(made):
                look()
                time.sleep(0.05)
            while time.monotonic() < until and i + 1 < copies:
                time.sleep(0.05)
        look()
        out, _ = probe.communicate("\n", timeout=60)
        stamps = [int(line.split()[1]) / 1e9 for line in out.splitlines() if line.split()[0] in ("asked", "taken")]
        asked = sum(1 for line in out.splitlines() if line.startswith("asked"))
        span = (max(stamps) - min(stamps)) if stamps else 0.0
        first = kept_at[0] - made[0] if 0 in kept_at else None
        xdotool(session, "key", "ctrl+a", "BackSpace")
        return asked, span, first, len(kept_at)
    finally:
        session.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", default=os.path.join(os.environ.get("BUILD_DIR", "build"), "src", "quillfen"))
    parser.add_argument("--before")
    parser.add_argument("--targets", default="0,1000,10000,100000")
    parser.add_argument("--clicks", default="1,10,100")
    parser.add_argument("--copies", type=int, default=5)
    parser.add_argument("--gap", type=float, default=2.0)
    parser.add_argument("--display")
    args = parser.parse_args()
    counts = [int(n) for n in args.targets.split(",")]
    scratch = tempfile.mkdtemp(prefix="primary-paste.")
    probe_binary = os.path.join(scratch, "selection-probe")
    flags = subprocess.run(["pkg-config", "--cflags", "--libs", "xcb"], capture_output=True, text=True,
                           check=True).stdout.split()
    subprocess.run(["cc", "-O1", "-o", probe_binary, os.path.join(ROOT, "bench", "selection-probe.c"), *flags],
                   check=True)
    apps = [("this build", args.app)] + ([("before", args.before)] if args.before else [])
    measured = {name: measure(path, probe_binary, counts, args.display) for name, path in apps}
    header = "targets".ljust(10) + "".join(f"{name + ': held ms':>22}{'text after ms':>16}" for name, _ in apps)
    print(header)
    for key in [*counts, "silent"]:
        row = (f"{key:,}" if isinstance(key, int) else "never sent").ljust(10)
        for name, _ in apps:
            held, served = measured[name][key]
            row += f"{held:>22.0f}{('-' if served is None else f'{served:.0f}'):>16}"
        print(row)

    clicks = [int(n) for n in args.clicks.split(",") if n]
    if not clicks:
        return
    print()
    print("owner".ljust(8) + "clicks".rjust(7) + "".join(
        f"{name + ': asked':>20}{'asked over s':>14}{'1st kept s':>12}{'kept':>8}" for name, _ in apps))
    for mode in ("silent", "drip"):
        for count in clicks:
            row = mode.ljust(8) + f"{count:>7}"
            for _, path in apps:
                asked, span, first, kept = clicks_then_copies(path, probe_binary, mode, count, args.copies, args.gap,
                                                              args.display)
                row += f"{asked:>20}{span:>14.1f}{('-' if first is None else f'{first:.1f}'):>12}"
                row += f"{f'{kept}/{args.copies}':>8}"
            print(row, flush=True)


if __name__ == "__main__":
    main()
