#!/usr/bin/env python3
"""Hostile copies into the real application: a 100 MB text, a 50-megapixel PNG, PNG-typed bytes that are not a PNG,
invalid UTF-8 with NUL bytes, a uri-list of 10,000 files. After each, a normal copy follows at once; the script
reports whether the hostile copy, copied alone, became a clip and the peak resident memory (VmHWM, reset before each
step) while it was taken; then, with the same copy followed 0.2 s later by a normal one, how long the normal one took
to reach store.json (the save's quiet period of 0.4 s included) and the peak again.
Fails when the program died, store.json stopped parsing, the normal copy took more than 1.4 s to be saved, or the peak
grew past --peak-limit MB.

    bench/bounded-inputs.py [--app build/src/quillfen] [--display :N] [--peak-limit 800]
"""
import argparse
import os
import struct
import sys
import time
import zlib

from x11session import Session

QUIET_PERIOD = 0.4  # ClipboardStore::saveQuietPeriodMs


def png(width, height):
    """An RGB PNG of a pattern that varies by row, so that it compresses like a screenshot, not like a blank."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    base = bytes(range(256)) * ((width * 3) // 256 + 2)
    compressor = zlib.compressobj(1)
    parts = []
    for y in range(height):
        shift = (y * 7) % 256
        parts.append(compressor.compress(b"\0" + base[shift:shift + width * 3]))
    parts.append(compressor.flush())
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", b"".join(parts)) + chunk(b"IEND", b"")


def memory(pid):
    values = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, rest = line.partition(":")
            if key in ("VmRSS", "VmHWM"):
                values[key] = int(rest.split()[0]) // 1024
    return values


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", default=os.path.join(os.environ.get("BUILD_DIR", "build"), "src", "quillfen"))
    parser.add_argument("--display")
    parser.add_argument("--peak-limit", type=int, default=800, help="MB of resident memory at the most")
    args = parser.parse_args()
    session = Session(args.display)
    files = os.path.join(session.scratch, "files")
    os.makedirs(files)
    for i in range(10000):
        open(os.path.join(files, f"f{i}.txt"), "w").close()
    text = os.path.join(session.scratch, "text")
    with open(text, "wb") as f:
        f.write(b"a line of copied text, 0123456789\n" * (100 * 1024 * 1024 // 35))
    image = os.path.join(session.scratch, "image.png")
    with open(image, "wb") as f:
        f.write(png(8660, 5774))
    inputs = [
        ("100 MB text", lambda: session.copy_file(text, "UTF8_STRING")),
        (f"50 MP PNG ({os.path.getsize(image) // 1024 // 1024} MB)", lambda: session.copy_file(image, "image/png")),
        ("PNG-typed non-PNG (5 MB)",
         lambda: session.copy(b"\x89PNG\r\n\x1a\n" + os.urandom(5 * 1024 * 1024), "image/png")),
        ("invalid UTF-8 and NUL bytes",
         lambda: session.copy(b"ok \xff\xfe \xc3\x28 \x00nul \xed\xa0\x80 \xf4\x90\x80\x80 end" * 1000, "UTF8_STRING")),
        ("uri-list of 10,000 files",
         lambda: session.copy("".join(f"file://{files}/f{i}.txt\r\n" for i in range(10000)), "text/uri-list")),
    ]
    failed = False
    try:
        if not session.start_app(os.path.abspath(args.app)):
            sys.exit("the application never saved a copy")
        pid = session.app.pid

        def reset_peak():
            with open(f"/proc/{pid}/clear_refs", "w") as f:
                f.write("5")

        print(f"{'input':34} {'clip':>5} {'peak MB':>8} {'next saved':>11} {'peak MB':>8} {'after MB':>9}")
        print(f"{'':34} {'(copied alone)':>14} {'(a normal copy 0.2 s later)':>30}")
        for n, (name, make) in enumerate(inputs):
            # Alone: is it kept, and what does taking it cost?
            time.sleep(1)
            before = len(session.history() or [])
            reset_peak()
            make()
            time.sleep(4)
            history = session.history()
            kept = history is not None and len(history) > before
            alone = memory(pid)["VmHWM"] if session.app.poll() is None else -1
            # Followed at once by a normal copy: how soon is that one saved?
            time.sleep(1)
            reset_peak()
            make()
            time.sleep(0.2)
            normal = f"normal copy {n}"
            session.copy(normal)
            saved = session.wait_for_text(normal, 10)
            time.sleep(2)
            history = session.history()
            alive = session.app.poll() is None
            mem = memory(pid) if alive else {"VmHWM": -1, "VmRSS": -1}
            saved_text = f"{saved:.2f} s" if saved is not None else "never"
            print(f"{name:34} {'yes' if kept else 'no':>5} {alone:>8} {saved_text:>11} {mem['VmHWM']:>8} "
                  f"{mem['VmRSS']:>9}", flush=True)
            if not alive or history is None or saved is None or saved > 1 + QUIET_PERIOD or \
                    max(alone, mem["VmHWM"]) > args.peak_limit:
                failed = True
                print(f"  fails: alive {alive}, store parses {history is not None}", flush=True)
                if not alive:
                    break
    finally:
        session.close()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
