#!/usr/bin/env python3
"""Memory while Quillfen recognises a backlog at start: a store of --count image clips none of which has its text
recognised yet, the real program started on it under Xvfb + openbox with HOME and XDG folders of its own, and its
/proc status (VmHWM, VmRSS, RssAnon) read every 0.2 s until every clip has its text saved (or nothing changed for
--stall seconds). Prints the peak resident and anonymous memory, when the peak came, how long the backlog took, and
the resident memory 40 s after (the models are unloaded 30 s after the last recognition).
Pictures (drawn with ImageMagick's convert, each one different):
- photo: plasma fractals, blurred, swirled and painted, 640 × 480 up to a 4032 × 3024 camera picture, no text;
- cjk: a few words of Chinese or Japanese, too few for the script to be told, and pages of them;
- mixed: both, interleaved;
- photo16: photo pictures all of 4032 × 3024 at 16 bits a channel, which a decoder must not hold at full depth.
  bench/recognition-backlog.py [--count 500] [--kind photo|cjk|mixed|photo16] [--app build/src/quillfen] [--before old]
                               [--display :N] [--json out.json] [--pictures kept-folder]
Build first (scripts/build app, or the quillfen and quillfen-tesseract targets of a release build).
"""
import argparse
import importlib.util
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import x11session  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
_spec = importlib.util.spec_from_file_location("side_by_side", os.path.join(ROOT, "bench", "side-by-side.py"))
side_by_side = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(side_by_side)

CJK_FONT = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"
PHOTO_SIZES = ["640x480", "1024x768", "1280x960", "1920x1080", "800x600", "4032x3024", "1600x1200", "1080x1920"]
# Fractals are drawn at most 1024 pixels a side and scaled up from there: a camera-sized one takes long to draw.
FINISHES = [[], ["-blur", "0x2"], ["-swirl", "90"], ["-paint", "3"], ["-blur", "0x6", "-sharpen", "0x2"]]
PHRASES = ["你好世界", "会议在三点开始", "請準時參加", "謝謝你的幫助", "ありがとう", "東京駅で待っています", "明日は雨です",
           "价格", "下载完成", "設定を保存しました"]


def convert(command):
    # Fast PNG compression: the pictures are many, and large.
    result = subprocess.run(["convert", "-define", "png:compression-level=1", *command, "null:"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if result.returncode != 0:
        sys.exit(f"convert failed: {result.stderr.strip()}")


def photo_pngs(folder, count, per_base=10, deep=False):
    """`count` photo-like pictures: each base fractal in `per_base` hues, so every picture differs. Deep ones are
    camera-sized, 16 bits a channel."""
    paths = []
    for base in range((count + per_base - 1) // per_base):
        size = "4032x3024" if deep else PHOTO_SIZES[base % len(PHOTO_SIZES)]
        width, height = (int(side) for side in size.split("x"))
        drawn = f"{min(width, 1024)}x{min(height, 1024)}"
        command = ["-seed", str(base + 1), "-size", drawn, "plasma:fractal", *FINISHES[base % len(FINISHES)]]
        for variant in range(min(per_base, count - len(paths))):
            paths.append(os.path.join(folder, f"photo-{len(paths)}.png"))
            command += ["(", "+clone", "-modulate", f"100,{80 + variant * 2},{variant * 10}", "-resize", f"{size}!",
                        *(["-depth", "16", "-write", "PNG48:" + paths[-1]] if deep else ["-write", paths[-1]]),
                        "+delete", ")"]
        convert(command)
    return paths


def cjk_pngs(folder, count):
    """`count` pictures of Chinese or Japanese: a few words on most (too few to tell the script), pages on some."""
    if not os.path.exists(CJK_FONT):
        sys.exit(f"{CJK_FONT} is missing (apt install fonts-noto-cjk)")
    paths = []
    command = ["-size", "900x700", "xc:white", "-font", CJK_FONT, "-fill", "black"]
    for i in range(count):
        paths.append(os.path.join(folder, f"cjk-{i}.png"))
        lines = 8 if i % 5 == 0 else 1 + i % 2
        annotations = []
        for line in range(lines):
            annotations += ["-pointsize", str(28 + i % 4 * 4), "-annotate", f"+24+{70 + line * 70}",
                            PHRASES[(i + line) % len(PHRASES)] + ("" if line else str(i))]
        command += ["(", "+clone", *annotations, "-write", paths[-1], "+delete", ")"]
    convert(command)
    return paths


def make_pictures(folder, kind, count):
    if kind in ("photo", "photo16"):
        return photo_pngs(folder, count, deep=kind == "photo16")
    if kind == "cjk":
        return cjk_pngs(folder, count)
    photos, texts = photo_pngs(folder, count - count // 2), cjk_pngs(folder, count // 2)
    return [p for pair in zip(photos, texts) for p in pair] + photos[len(texts):]


def status_kb(pid, field):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def measure(app, session, pictures, stall, watched, later=40):
    app.restore_backlog(session, pictures)
    process = app.start(session)
    figures = {}
    try:
        started = time.monotonic()
        done, peak_rss, peak_anon, peak_at, last_count, changed_at, next_read = 0, 0, 0, 0, 0, started, started
        while process.poll() is None:
            rss, anon = status_kb(process.pid, "VmRSS"), status_kb(process.pid, "RssAnon")
            if rss > peak_rss:
                peak_rss, peak_at = rss, time.monotonic() - started
            peak_anon = max(peak_anon, anon)
            now = time.monotonic()
            if now >= next_read:
                done, next_read = app.recognised(session), now + 1
                if done != last_count:
                    last_count, changed_at = done, now
                if done == len(pictures) or now - changed_at > stall or (watched and now - started > watched):
                    break
            time.sleep(0.2)
        figures = {"recognised": done, "of": len(pictures), "backlog_s": round(time.monotonic() - started, 1),
                   "peak_rss_mb": round(peak_rss / 1024), "peak_anon_mb": round(peak_anon / 1024),
                   "vmhwm_mb": round(status_kb(process.pid, "VmHWM") / 1024), "peak_at_s": round(peak_at, 1)}
        time.sleep(later)
        figures["rss_later_mb"] = round(side_by_side.memory_kb([process.pid], "Rss") / 1024)
        app.stop(session, process)
    finally:
        side_by_side.discard_run(app, session, process)
    return figures


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--count", type=int, default=500)
    parser.add_argument("--kind", choices=("photo", "cjk", "mixed", "photo16"), default="photo")
    parser.add_argument("--app", default=os.path.join(ROOT, os.environ.get("BUILD_DIR", "build-app"), "src", "quillfen"))
    parser.add_argument("--before", help="an earlier build of Quillfen, measured first as \"Quillfen before\"")
    parser.add_argument("--display")
    parser.add_argument("--stall", type=float, default=60, help="give up when no text was saved for this long")
    parser.add_argument("--watched", type=float, default=0, help="stop watching after this many seconds (0: never)")
    parser.add_argument("--json", help="also write the figures here")
    parser.add_argument("--pictures", help="keep the pictures in this folder and use those there on later runs")
    args = parser.parse_args()
    # Ends like an interrupt, so the display and the program go too.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("terminated"))
    if not shutil.which("convert"):
        sys.exit("ImageMagick's convert is missing (apt install imagemagick)")
    apps = [side_by_side.Quillfen(args.app)]
    if args.before:
        apps.insert(0, side_by_side.Quillfen(args.before, "Quillfen before"))
    for app in apps:
        if not os.access(app.binary, os.X_OK):
            sys.exit(f"{app.binary} is missing: build it first")
    scratch = tempfile.mkdtemp(prefix="recognition-backlog.")
    results = {}
    session = None
    try:
        folder = os.path.join(args.pictures, f"{args.kind}-{args.count}") if args.pictures else scratch
        listing = os.path.join(folder, "pictures.json")
        if os.path.exists(listing):
            with open(listing) as f:
                pictures = json.load(f)
        else:
            os.makedirs(folder, exist_ok=True)
            pictures = make_pictures(folder, args.kind, args.count)
            with open(listing, "w") as f:
                json.dump(pictures, f)
        session = x11session.Session(args.display)
        for app in apps:
            results[app.name] = measure(app, session, pictures, args.stall, args.watched)
            print(f"{app.name}, {args.count} {args.kind} pictures: {json.dumps(results[app.name])}", flush=True)
    finally:
        if session:
            session.close()
        shutil.rmtree(scratch, ignore_errors=True)
    if args.json:
        with open(args.json, "w") as f:
            json.dump(results, f, indent=1)


if __name__ == "__main__":
    main()
