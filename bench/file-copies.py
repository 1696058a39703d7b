#!/usr/bin/env python3
"""Large file copies through the real application: a file manager's copy of N empty files (a text/uri-list, plain or
ending in a NUL as PCManFM writes it) is kept with every file, then pasted back from the Paste Bar. For each size it reports the seconds until the clip is in store.json with all N files, the
seconds until the application owns the clipboard again with all N files after Return in the bar, and the longest
stretch its main thread was busy (running or waiting to run, sampled every 2 ms) during each. Fails when a clip is missing files, the paste-back offers fewer, or the application died.

    bench/file-copies.py [--app build/src/quillfen] [--display :N] [--sizes 1500,100000]
"""
import argparse
import os
import subprocess
import sys
import threading
import time

from x11session import Session


class StallProbe:
    """The longest stretch in which the main thread had no rest: every sample, 2 ms apart, found it running or
    waiting to run (state R in /proc/PID/task/PID/stat), never asleep in its event loop."""

    def __init__(self, pid):
        self.path = f"/proc/{pid}/task/{pid}/stat"
        self.longest = 0.0
        self.stop = threading.Event()
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def running(self):
        with open(self.path) as f:
            return f.read().rpartition(")")[2].split()[0] == "R"

    def run(self):
        since = None
        while not self.stop.is_set():
            try:
                busy = self.running()
            except OSError:
                return
            now = time.monotonic()
            if busy:
                since = now if since is None else since
                self.longest = max(self.longest, now - since)
            else:
                since = None
            time.sleep(0.002)

    def finish(self):
        self.stop.set()
        self.thread.join()
        return self.longest


def clipboard(session, target):
    result = subprocess.run(["xclip", "-selection", "clipboard", "-o", "-t", target], env=session.env,
                            capture_output=True, timeout=30)
    return result.stdout if result.returncode == 0 else b""


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", default=os.path.join(os.environ.get("BUILD_DIR", "build"), "src", "quillfen"))
    parser.add_argument("--display")
    parser.add_argument("--sizes", default="1500,100000")
    args = parser.parse_args()
    sizes = [int(size) for size in args.sizes.split(",")]
    session = Session(args.display)
    # A folder per form, so that the second copy of a size is a new clip, not the first one again.
    folders = {}
    for form in ("uri-list", "uri-list ending in NUL"):
        folders[form] = os.path.join(session.scratch, "nul" if "NUL" in form else "plain")
        os.makedirs(folders[form])
        for i in range(max(sizes)):
            open(os.path.join(folders[form], f"f{i}.txt"), "w").close()
    failed = False
    try:
        if not session.start_app(os.path.abspath(args.app)):
            sys.exit("the application never saved a copy")
        pid = session.app.pid
        print(f"{'files':>8} {'form':24} {'kept':>8} {'saved s':>8} {'stall s':>8} {'pasted':>8} {'paste s':>8} "
              f"{'stall s':>8}", flush=True)
        for size in sizes:
            for form in ("uri-list", "uri-list ending in NUL"):
                uris = [f"file://{folders[form]}/f{i}.txt" for i in range(size)]
                listing = os.path.join(session.scratch, "uri-list")
                with open(listing, "wb") as f:
                    # PCManFM ends its list with a NUL, as if it were a C string.
                    f.write("".join(uri + "\r\n" for uri in uris).encode() + (b"\0" if "NUL" in form else b""))
                time.sleep(1)
                probe = StallProbe(pid)
                started = time.monotonic()
                session.copy_file(listing, "text/uri-list")
                kept, saved = 0, None
                while time.monotonic() - started < 60:
                    history = session.history() or []
                    files = [clip for clip in history if clip.get("type") == "file"]
                    kept = len(files[0]["fileURLs"]) if files else 0
                    if kept == size and files[0]["fileURLs"][-1] == uris[-1]:
                        saved = time.monotonic() - started
                        break
                    time.sleep(0.05)
                capture_stall = probe.finish()
                # Paste it back: the bar opens on the newest clip; Return pastes it as copied.
                probe = StallProbe(pid)
                subprocess.run(["xdotool", "key", "super+shift+v"], env=session.env, check=True)
                time.sleep(0.8)
                started = time.monotonic()
                subprocess.run(["xdotool", "key", "Return"], env=session.env, check=True)
                pasted, paste = 0, None
                while time.monotonic() - started < 60:
                    # Only the application offers both forms; xclip, still serving the copy, offers one.
                    if b"x-special/gnome-copied-files" not in clipboard(session, "TARGETS"):
                        time.sleep(0.05)
                        continue
                    offered = clipboard(session, "text/uri-list")
                    pasted = len([line for line in offered.split(b"\r\n") if line.strip(b"\0")])
                    if pasted == size:
                        paste = time.monotonic() - started
                        break
                    time.sleep(0.1)
                paste_stall = probe.finish()
                alive = session.app.poll() is None
                print(f"{size:>8} {form:24} {kept:>8} {saved if saved is not None else -1:>8.2f} "
                      f"{capture_stall:>8.3f} {pasted:>8} {paste if paste is not None else -1:>8.2f} "
                      f"{paste_stall:>8.3f}", flush=True)
                if not alive or saved is None or paste is None:
                    failed = True
                    if not alive:
                        print("  the application died", flush=True)
                        return 1
                # Something else on the clipboard before the next round, so that the same copy counts again.
                session.copy(f"between {size} {form}")
                time.sleep(1)
    finally:
        session.close()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
