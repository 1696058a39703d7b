#!/usr/bin/env python3
"""Kills the real application with SIGKILL at random moments while copies arrive, and checks after each kill that
store.json still parses and that every clip copied longer ago than the save's longest delay (plus a capture
allowance) is in it. Runs on an Xvfb display of its own with throw-away HOME and XDG folders; xclip is the other
application. Not a timing test: the figures are for the reader.

What the program promises is when a save starts: at most the longest delay after a change. store.json is replaced
only once the new content is on the disk (fsync, then rename), and saves are written one after the other, so a
save that the disk has not confirmed by the kill holds back every clip that came due meanwhile. Such a save leaves
its temporary file beside store.json; a missing clip that came due after that file was written is counted as
waiting on the disk, not as lost. The temporary files are removed after each check.

A copy whose owner is replaced on the clipboard before it answered the program cannot be read by anyone; every save
writes the whole history, so a missing copy with a later one of the same cycle in store.json was never captured. Such
copies are counted as missed, apart from clips lost after capture.

    bench/crash-safety.py [--cycles N] [--app build/src/quillfen] [--display :N] [--seed S]
"""
import argparse
import glob
import os
import random
import sys
import time

from x11session import Session

SAVE_LONGEST_DELAY = 1.0  # ClipboardStore::saveLongestDelayMs
CAPTURE_ALLOWANCE = 0.5  # from the copy to the clip in memory, on a loaded machine


def unconfirmed_saves(store):
    """The modification times (wall clock) of the saves of store.json still in flight at the kill, removing their
    temporary files."""
    times = []
    for path in glob.glob(os.path.join(os.path.dirname(store), "." + os.path.basename(store) + ".*")):
        times.append(os.stat(path).st_mtime)
        os.remove(path)
    return times


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cycles", type=int, default=1000)
    parser.add_argument("--app", default=os.path.join(os.environ.get("BUILD_DIR", "build"), "src", "quillfen"))
    parser.add_argument("--display")
    parser.add_argument("--seed", type=int, default=int(time.time()))
    parser.add_argument("--longest-run", type=float, default=2.5, help="longest copying time before a kill (s)")
    args = parser.parse_args()
    rng = random.Random(args.seed)
    app = os.path.abspath(args.app)
    session = Session(args.display)

    corrupt = lost_old = lost_young = copied = not_ready = on_disk_wait = stalled_cycles = missed = 0
    oldest_lost = longest_stall = 0.0
    started = time.monotonic()
    try:
        for cycle in range(args.cycles):
            if not session.start_app(app, f"ready {cycle}"):
                not_ready += 1
            copies = []
            kill_at = time.monotonic() + rng.uniform(0, args.longest_run)
            index = 0
            while time.monotonic() < kill_at:
                text = f"clip {cycle} {index}"
                session.copy(text)
                copies.append((text, time.monotonic()))
                index += 1
                time.sleep(rng.uniform(0.02, 0.45))
            session.stop_app(kill=True)
            killed = time.monotonic()
            to_wall = time.time() - killed
            in_flight = unconfirmed_saves(session.store)
            if in_flight:
                stalled_cycles += 1
                longest_stall = max(longest_stall, killed + to_wall - min(in_flight))
            texts = session.texts()
            if texts is None:
                corrupt += 1
                print(f"cycle {cycle}: store.json does not parse", flush=True)
                os.replace(session.store, session.store + f".corrupt-{cycle}")
                continue
            copied += len(copies)
            newest_kept = max((i for i, (text, _) in enumerate(copies) if text in texts), default=-1)
            for i, (text, at) in enumerate(copies):
                if text in texts:
                    continue
                age = killed - at
                if i < newest_kept:
                    missed += 1
                    continue
                due = at + SAVE_LONGEST_DELAY + CAPTURE_ALLOWANCE + to_wall
                if age > SAVE_LONGEST_DELAY + CAPTURE_ALLOWANCE and any(written < due for written in in_flight):
                    on_disk_wait += 1
                elif age > SAVE_LONGEST_DELAY + CAPTURE_ALLOWANCE:
                    lost_old += 1
                    oldest_lost = max(oldest_lost, age)
                    print(f"cycle {cycle}: lost '{text}' copied {age:.2f} s before the kill", flush=True)
                else:
                    lost_young += 1
            if (cycle + 1) % 50 == 0:
                print(f"{cycle + 1} cycles, {copied} copies, {lost_old} old lost, {on_disk_wait} waiting on the disk, "
                      f"{missed} missed, {lost_young} recent lost, {corrupt} corrupt, "
                      f"{time.monotonic() - started:.0f} s", flush=True)
    finally:
        session.close()

    bound = SAVE_LONGEST_DELAY + CAPTURE_ALLOWANCE
    print(f"seed {args.seed}: {args.cycles} kill cycles, {copied} copies; store.json unparsable after {corrupt}; "
          f"clips older than {bound:.1f} s lost: {lost_old}" + (f" (oldest {oldest_lost:.2f} s)" if lost_old else "") +
          f"; older clips waiting on a save the disk had not confirmed: {on_disk_wait}; copies missed (replaced "
          f"before their owner answered): {missed}; younger clips lost: "
          f"{lost_young}; kills while a save was in flight: {stalled_cycles} (longest {longest_stall:.2f} s after its "
          f"last write); cycles where the program never saved: {not_ready}; load average {os.getloadavg()[0]:.1f}")
    return 1 if corrupt or lost_old or not_ready else 0


if __name__ == "__main__":
    sys.exit(main())
