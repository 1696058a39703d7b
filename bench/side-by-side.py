#!/usr/bin/env python3
"""Quillfen beside CopyQ under one Xvfb + openbox, each with a history of 10,000 and 50,000 clips:
start to ready (the first new copy fetched and kept), resident memory after load, copy to content
fetched (50 copies 0.5 s apart), copies kept when 100 arrive 0.1 s and 0.2 s apart, idle wake-ups
with another program's window (an xterm) active, and then what a user sees of the Paste Bar (CopyQ:
its main window):
- opening, first and later: each program's own global shortcut (Quillfen Shift+Super+V; CopyQ Shift+Super+C,
  configured as its global shortcut for showing the main window) → the first frame drawn, openbox without its
  iconify animation;
- settle: the first frame of a later opening → the last frame before the screen stays still for 1 s
  (watched for 4 s; 4000 means it never stood still);
- echo: a typed character → the next frame, median of 5 keys 1 s apart in the search field;
- anonymous memory with the window open, and 30 s after it closed with the xterm active; wake-ups
  and CPU idle after that;
- after that opening, copies kept when 200 arrive 50 per second, and pictures (image/png of a few KB)
  kept when 100 arrive 0.13 s apart (CopyQ keeps pictures only with its image plugin, copyq-plugins).
Apart from these, once per run at the smallest size, Quillfen starts on a store of --backlog pictures of
text that have no recognised text yet: the peak Rss of its processes while it recognises them, and the
Rss 60 s after it is done (pictures drawn with ImageMagick's convert; left out without it).
Each program also starts once more per run on a busy clipboard, a copy every 0.1 s from before it starts
until the history holds the store and the copies: the CPU time (user + system) it took to get there, and
the anonymous memory 3 s later.
A clipboard owner of our own (logging-owner.c) serves every copy and logs when its content is
fetched, and frame-probe.c types the keys (XTEST) and sees every frame drawn on the screen (DAMAGE on
the root window), so both programs are timed the same way from outside. CopyQ columns are left out
when it is not installed. Build first (scripts/build app).
  bench/side-by-side.py [--runs 3] [--sizes 10000,50000] [--backlog 300] [--before old/quillfen] [--display :N]
                        [--json out.json] [--without-copyq]
Figures are medians over the runs; the load average is printed with them (the machine may be shared).
"""
import argparse
import base64
import glob
import hashlib
import json
import os
import random
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time
import uuid
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import x11session  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RTF = "{\\rtf1\\ansi{\\fonttbl\\f0\\fswiss Helvetica;}\\f0\\pard " + "x" * 600 + "}"
HTML = "<html><body><p><b>" + "y" * 600 + "</b></p></body></html>"


def clip_text(i):
    """The benchmark store's clips: a few lines each; every tenth is rich text."""
    return f"Clip number {i}\nsecond line with some words about item {i * 7919 % 10007}\nthird line"


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def png(width, height, rows):
    """An 8-bit RGB PNG of `rows` (bytes of width × 3 each)."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    raw = b"".join(b"\0" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def distinct_pngs(folder, count, width=200, height=150):
    """`count` different pictures of a few KB each, small enough for the owner to send in one piece (no INCR);
    returns their paths."""
    noise = random.Random(7)
    paths = []
    for i in range(count):
        colour = bytes(((i * 37) % 256, (i * 91) % 256, (i * 53) % 256)) * width
        rows = [noise.randbytes(width * 3) if y % 25 == 0 else colour for y in range(height)]
        paths.append(os.path.join(folder, f"picture-{i}.png"))
        with open(paths[-1], "wb") as f:
            f.write(png(width, height, rows))
    return paths


def text_pngs(folder, count):
    """`count` different pictures of two lines of text (drawn by ImageMagick) for text recognition to read;
    returns their paths, or None without ImageMagick."""
    if not shutil.which("convert"):
        return None
    command = ["convert", "-size", "480x120", "xc:white", "-font", "DejaVu-Sans", "-pointsize", "28", "-fill", "black"]
    paths = []
    for i in range(count):
        paths.append(os.path.join(folder, f"text-{i}.png"))
        command += ["(", "+clone", "-annotate", "+12+50", f"Invoice {i:04d} total {i * 7919 % 10007 / 100:.2f}",
                    "-annotate", "+12+95", f"Meeting room {chr(65 + i % 26)} at {8 + i % 10}:{i % 60:02d}",
                    "-write", paths[-1], "+delete", ")"]
    result = subprocess.run(command + ["null:"], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if result.returncode != 0 or not all(os.path.exists(path) for path in paths):
        print(f"convert could not draw the backlog's pictures: {result.stderr.strip()}", flush=True)
        return None
    return paths


class Owner:
    """logging-owner.c as the other application: copies on demand, fetch times read back."""

    def __init__(self, binary, env):
        self.process = subprocess.Popen([binary], env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        text=True, bufsize=1)
        self.owned, self.fetched = {}, {}
        self.lock = threading.Lock()
        self.count = 0
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            parts = line.split()
            if len(parts) == 3 and parts[0] in ("owned", "fetch"):
                with self.lock:
                    (self.owned if parts[0] == "owned" else self.fetched)[int(parts[1])] = int(parts[2]) / 1e9

    def copy(self, text):
        """Takes the clipboard with `text`; returns the copy's number."""
        return self._take("copy " + text.replace("\n", " "))

    def copy_image(self, path):
        """Takes the clipboard with the PNG file at `path` (offered as image/png only); returns the copy's number."""
        return self._take("image " + path)

    def _take(self, command):
        self.count += 1
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()
        return self.count

    def times(self, number):
        with self.lock:
            return self.owned.get(number), self.fetched.get(number)

    def close(self):
        self.process.stdin.close()
        self.process.wait()


class FrameProbe:
    """frame-probe.c: keys typed through XTEST, and the time of every frame drawn on the screen."""

    SHIFT, CONTROL, SUPER, ESCAPE = 0xFFE1, 0xFFE3, 0xFFEB, 0xFF1B

    def __init__(self, binary, env):
        self.process = subprocess.Popen([binary], env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                                        bufsize=1)
        self.frames, self.sent = [], []
        self.lock = threading.Lock()
        self.ready = threading.Event()
        threading.Thread(target=self._read, daemon=True).start()
        self.ready.wait(10)

    def _read(self):
        for line in self.process.stdout:
            parts = line.split()
            with self.lock:
                if parts[:1] == ["damage"]:
                    self.frames.append(int(parts[1]) / 1e9)
                elif parts[:1] == ["sent"]:
                    self.sent.append(int(parts[1]) / 1e9)
                elif parts[:1] == ["ready"]:
                    self.ready.set()

    def key(self, symbol, *modifiers):
        """Types one key; returns when it was sent (time.monotonic())."""
        with self.lock:
            count = len(self.sent)
        self.process.stdin.write("key " + " ".join(hex(k) for k in (symbol, *modifiers)) + "\n")
        self.process.stdin.flush()
        wait_until(lambda: len(self.sent) > count, 5, 0.005)
        with self.lock:
            return self.sent[-1] if len(self.sent) > count else time.monotonic()

    def text_key(self, character):
        return self.key(ord(character))

    def first_frame_after(self, moment, timeout):
        """Seconds from `moment` to the next frame; None when nothing is drawn within `timeout`."""
        found = []

        def drawn():
            with self.lock:
                found[:] = [t for t in self.frames if t > moment][:1]
            return bool(found)

        wait_until(drawn, timeout, 0.005)
        return found[0] - moment if found else None

    def settle_after(self, moment, watched=4.0, still=1.0):
        """Seconds from `moment` to the last frame before the screen stays still for `still` seconds."""
        time.sleep(max(0.0, moment + watched - time.monotonic()))
        with self.lock:
            frames = [t for t in self.frames if moment <= t <= moment + watched]
        last = moment
        for t in frames:
            if t - last >= still:
                break
            last = t
        return last - moment if moment + watched - last >= still else watched

    def close(self):
        self.process.terminate()
        self.process.wait()


def process_tree(pid):
    """`pid` and all its descendants."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    ppid = int(f.read().rsplit(")", 1)[1].split()[1])
                children.setdefault(ppid, []).append(int(entry))
            except (OSError, IndexError, ValueError):
                pass
    tree, todo = [], [pid]
    while todo:
        current = todo.pop()
        tree.append(current)
        todo.extend(children.get(current, []))
    return tree


def memory_kb(pids, field):
    """A field of smaps_rollup summed over `pids`: Rss counts pages the processes share once per
    process, Pss divides them among their sharers."""
    total = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/smaps_rollup") as f:
                total += sum(int(line.split()[1]) for line in f if line.startswith(field + ":"))
        except OSError:
            pass
    return total


def switches_and_ticks(pids):
    """Context switches of every thread (each is a wake-up) and CPU clock ticks, summed over `pids`."""
    switches = ticks = 0
    for pid in pids:
        try:
            for task in os.listdir(f"/proc/{pid}/task"):
                with open(f"/proc/{pid}/task/{task}/status") as f:
                    switches += sum(int(line.split()[1]) for line in f if "ctxt_switches" in line)
            with open(f"/proc/{pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
                ticks += int(fields[11]) + int(fields[12])
        except OSError:
            pass
    return switches, ticks


class Quillfen:
    name = "Quillfen"
    keeps_images = True

    def __init__(self, binary, name=None):
        self.binary = binary
        if name:
            self.name = name

    def seed(self, session, count):
        clips = []
        for i in range(count):
            clip = {"id": str(uuid.uuid4()).upper(), "type": "text", "text": clip_text(i), "fileURLs": [],
                    "sourceBundleID": f"org.example.Editor{i % 5}", "sourceAppName": f"Editor {i % 5}",
                    "createdAt": 800000000.0 - i}
            if i % 10 == 0:
                clip.update(type="richText", rtfData=base64.b64encode(RTF.encode()).decode(),
                            htmlData=base64.b64encode(HTML.encode()).decode())
            clips.append(clip)
        self.seeded = json.dumps({"history": clips, "pinboards": []}, separators=(",", ":"))
        config = os.path.join(session.env["XDG_CONFIG_HOME"], "Quillfen")
        os.makedirs(config, exist_ok=True)
        with open(os.path.join(config, "Quillfen.conf"), "w") as f:
            f.write(f"[General]\nhistoryLimit={max(count * 2, 100000)}\n")
        return None

    def restore(self, session, store=None):
        """Puts back the seeded store (or `store`, JSON text); the images of earlier runs go."""
        os.makedirs(os.path.dirname(session.store), mode=0o700, exist_ok=True)
        shutil.rmtree(self.images_folder(session), ignore_errors=True)
        with open(session.store, "w") as f:
            f.write(store or self.seeded)
        os.chmod(session.store, 0o600)

    def images_folder(self, session):
        return os.path.join(os.path.dirname(session.store), "images")

    def restore_backlog(self, session, pictures):
        """A store of image clips, one per picture, none of them recognised yet."""
        clips = []
        for i, picture in enumerate(pictures):
            name = str(uuid.uuid4()).upper() + ".png"
            clips.append({"id": str(uuid.uuid4()).upper(), "type": "image", "imageFileName": name,
                          "imageHash": sha256(picture), "fileURLs": [], "sourceBundleID": "org.example.Viewer",
                          "sourceAppName": "Viewer", "createdAt": 800000000.0 - i})
        self.restore(session, json.dumps({"history": clips, "pinboards": []}, separators=(",", ":")))
        folder = self.images_folder(session)
        os.makedirs(folder, mode=0o700)
        for picture, clip in zip(pictures, clips):
            shutil.copyfile(picture, os.path.join(folder, clip["imageFileName"]))

    def start(self, session):
        return subprocess.Popen([self.binary], env=session.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def texts(self, session, newest):
        history = session.history() or []
        return {clip.get("text") for clip in history[:newest]}

    def count(self, session):
        return len(session.history() or [])

    def image_hashes(self, session, newest):
        """SHA-256 of the PNG of each image clip among the newest."""
        history = session.history() or []
        return {clip.get("imageHash") for clip in history[:newest] if clip.get("type") == "image"}

    def recognised(self, session):
        """How many image clips have their recognised text saved."""
        history = session.history() or []
        return sum(1 for clip in history if clip.get("type") == "image" and "ocrText" in clip)

    def stop(self, session, process):
        process.terminate()
        process.wait()

    def open_window(self, session, probe):
        """Opens the Paste Bar with its shortcut; returns when it was asked for."""
        return probe.key(ord("v"), probe.SHIFT, probe.SUPER)

    def focus_search(self, session, probe):
        probe.key(ord("f"), probe.CONTROL)


class CopyQ:
    name = "CopyQ"

    def __init__(self, binary):
        self.binary = binary
        # Pictures are kept by a plugin, packaged apart (copyq-plugins); without it a copied image is dropped.
        prefix = os.path.dirname(os.path.dirname(os.path.realpath(binary)))
        self.keeps_images = bool(glob.glob(os.path.join(prefix, "lib*", "copyq", "plugins", "libitemimage.*"))
                                 or glob.glob(os.path.join(prefix, "lib", "*", "copyq", "plugins", "libitemimage.*")))
        if not self.keeps_images:
            print("CopyQ has no image plugin (apt install copyq-plugins): its image figures are left out.")

    def command(self, session, *args, timeout=600):
        return subprocess.run([self.binary, *args], env=session.env, capture_output=True, text=True,
                              timeout=timeout)

    def seed(self, session, count):
        self.clear(session)
        server = self.start(session)
        wait_until(lambda: self.command(session, "eval", "1").returncode == 0, 30)
        accepted = self.command(session, "config", "maxitems", str(max(count * 2, 100000))).stdout.strip()
        if accepted.isdigit() and int(accepted) < count:
            self.stop(session, server)
            return f"CopyQ keeps at most {int(accepted):,} clips in a tab"
        # Oldest first, each added on top, so the first row is "Clip number 0" as in Quillfen's store.
        # CopyQ turns backslash escapes in its arguments into characters, so the script spells none.
        rtf = "'" + RTF.replace("\\", "' + b + '") + "'"
        script = (f"var b = String.fromCharCode(92), nl = String.fromCharCode(10), rtf = {rtf}, html = '{HTML}';"
                  f"for (var i = {count - 1}; i >= 0; --i) {{"
                  "  var t = 'Clip number ' + i + nl + 'second line with some words about item ' + (i * 7919 % 10007)"
                  "          + nl + 'third line';"
                  "  if (i % 10 == 0) write(0, 'text/plain', t, 'text/html', html, 'text/rtf', rtf); else add(t);"
                  "}")
        self.command(session, "eval", script)
        self.stop(session, server)
        self.seeded = tempfile.mkdtemp(prefix="copyq-seed.", dir=session.scratch)
        for key in ("XDG_CONFIG_HOME", "XDG_DATA_HOME"):
            source = os.path.join(session.env[key], "copyq")
            if os.path.isdir(source):
                shutil.copytree(source, os.path.join(self.seeded, key))
        return None

    def clear(self, session):
        for key in ("XDG_CONFIG_HOME", "XDG_DATA_HOME"):
            shutil.rmtree(os.path.join(session.env[key], "copyq"), ignore_errors=True)

    def restore(self, session):
        self.clear(session)
        for key in ("XDG_CONFIG_HOME", "XDG_DATA_HOME"):
            saved = os.path.join(self.seeded, key)
            if os.path.isdir(saved):
                shutil.copytree(saved, os.path.join(session.env[key], "copyq"))
        self.configure_shortcut(session)

    def start(self, session):
        return subprocess.Popen([self.binary], env=session.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def texts(self, session, newest):
        result = self.command(session, "eval",
                              f"var r = []; for (var i = 0; i < Math.min(size(), {newest}); ++i) r.push(str(read(i)));"
                              "print(JSON.stringify(r))", timeout=60)
        try:
            return set(json.loads(result.stdout))
        except ValueError:
            return set()

    def count(self, session):
        result = self.command(session, "eval", "print(size())", timeout=60)
        return int(result.stdout) if result.stdout.strip().isdigit() else 0

    def image_hashes(self, session, newest):
        """SHA-256 of the image/png of each item among the newest that has one."""
        result = self.command(session, "eval",
                              f"var r = []; for (var i = 0; i < Math.min(size(), {newest}); ++i) {{"
                              "  var png = read('image/png', i); if (png.length) r.push(str(sha256sum(png)));"
                              "} print(JSON.stringify(r))", timeout=60)
        try:
            return set(json.loads(result.stdout))
        except ValueError:
            return set()

    def configure_shortcut(self, session):
        """A global shortcut of its own (Shift+Super+C) that shows the main window, as a user sets it up: opening
        through `copyq show` would add a process start and a round trip to every figure."""
        folder = os.path.join(session.env["XDG_CONFIG_HOME"], "copyq")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "copyq-commands.ini"), "w") as f:
            f.write("[Commands]\n1\\Name=Show main window\n1\\Command=copyq: show()\n"
                    "1\\IsGlobalShortcut=true\n1\\GlobalShortcut=shift+meta+c\nsize=1\n")

    def open_window(self, session, probe):
        """Shows the main window with its global shortcut; returns when it was asked for."""
        return probe.key(ord("c"), probe.SHIFT, probe.SUPER)

    def focus_search(self, session, probe):
        """Typing in the main window filters it: nothing to do."""

    def stop(self, session, process):
        self.command(session, "exit", timeout=60)
        try:
            process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def wait_until(condition, timeout, step=0.05):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(step)
    return False


def kept(app, session, texts, timeout=15, read=None):
    """How many of `texts` (or of what `read` gives, such as image digests) the history holds once it stops
    changing (Quillfen writes its file a little later)."""
    read = read or app.texts
    wanted, last, stable_since = set(texts), -1, time.monotonic()
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        count = len(wanted & read(session, len(texts) + 50))
        if count != last:
            last, stable_since = count, time.monotonic()
        elif count == len(wanted) or time.monotonic() - stable_since > 2:
            break
        time.sleep(0.3)
    return last


def paced(copy, items, gap):
    """Copies each of `items` `gap` seconds after the one before (on a fixed schedule, so the time a copy takes
    does not add up); returns the copies' numbers."""
    numbers, started = [], time.monotonic()
    for i, item in enumerate(items):
        time.sleep(max(0.0, started + i * gap - time.monotonic()))
        numbers.append(copy(item))
    return numbers


def backlog_figures(app, session, pictures, figures, watched=120, later=60):
    """Quillfen started on a store of image clips none of which has its text recognised yet: Rss of its processes
    every 0.2 s until every text is saved (or it stops for 20 s, or `watched` seconds pass), the peak, and the Rss
    `later` seconds after."""
    app.restore_backlog(session, pictures)
    process = app.start(session)
    try:
        started = peak_at = time.monotonic()
        done, peak, last_count, changed_at, next_read = 0, 0, 0, started, started
        while time.monotonic() - started < watched and process.poll() is None:
            rss = memory_kb(process_tree(process.pid), "Rss")
            if rss > peak:
                peak, peak_at = rss, time.monotonic()
            if time.monotonic() >= next_read:
                done, next_read = app.recognised(session), time.monotonic() + 1
                if done != last_count:
                    last_count, changed_at = done, time.monotonic()
                if done == len(pictures) or (done and time.monotonic() - changed_at > 20):
                    break
            time.sleep(0.2)
        finished = time.monotonic()
        figures["backlog_recognised"] = done
        figures["backlog_s"] = finished - started
        figures["backlog_peak_mb"] = peak / 1024
        figures["backlog_peak_at_s"] = peak_at - started
        time.sleep(later)
        figures["backlog_later_mb"] = memory_kb(process_tree(process.pid), "Rss") / 1024
        app.stop(session, process)
    finally:
        discard_run(app, session, process)


def discard_run(app, session, process):
    """Ends a run that did not stop by itself and removes the pictures it was given."""
    if process.poll() is None:
        process.kill()
        process.wait()
    shutil.rmtree(app.images_folder(session), ignore_errors=True)


def activate(session, window):
    subprocess.run(["xdotool", "windowactivate", "--sync", window], env=session.env, timeout=10,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def idle_figures(pids, seconds):
    """Wake-ups per second and CPU seconds per minute over `seconds` of idle."""
    switches, ticks = switches_and_ticks(pids)
    time.sleep(seconds)
    later_switches, later_ticks = switches_and_ticks(pids)
    return (later_switches - switches) / seconds, (later_ticks - ticks) / os.sysconf("SC_CLK_TCK") * 60 / seconds


def window_figures(app, session, probe, process, other, figures, idle_seconds):
    """Opening, settling and echo of the Paste Bar (CopyQ: its main window), then memory and idle after."""
    activate(session, other)
    for opening in ("first", "later"):
        asked = app.open_window(session, probe)
        first = probe.first_frame_after(asked, 30)
        figures[f"open_{opening}_ms"] = first * 1000 if first is not None else None
        if first is not None:
            figures[f"settle_{opening}_ms"] = probe.settle_after(asked + first) * 1000
        if opening == "first":
            for _ in range(2):
                probe.key(probe.ESCAPE)
                time.sleep(0.7)
            activate(session, other)
    figures["anon_open_mb"] = memory_kb(process_tree(process.pid), "Anonymous") / 1024
    app.focus_search(session, probe)
    time.sleep(1)
    echoes = []
    for character in "quill":
        echo = probe.first_frame_after(probe.text_key(character), 1)
        if echo is not None:
            echoes.append(echo * 1000)
        time.sleep(1)
    figures["echo_ms"] = median(echoes)
    for _ in range(3):
        probe.key(probe.ESCAPE)
        time.sleep(0.7)
    activate(session, other)
    time.sleep(30)
    pids = process_tree(process.pid)
    figures["anon_closed_mb"] = memory_kb(pids, "Anonymous") / 1024
    figures["wakeups_after_open_per_s"], figures["idle_cpu_after_open_s_per_min"] = idle_figures(pids, idle_seconds)


def busy_load_figures(app, session, owner_binary, size, tag, figures, gap=0.1, timeout=120):
    """Starts the program while copies arrive every `gap` seconds, on until the history holds the `size` clips
    of its store and a copy on top (the copies merged with it): CPU seconds to then, and Anonymous 3 s after."""
    app.restore(session)
    owner = Owner(owner_binary, session.env)
    process, done = None, threading.Event()

    def copies():
        count, started = 0, time.monotonic()
        while not done.is_set():
            owner.copy(f"busy {tag} {count}")
            count += 1
            time.sleep(max(0.0, started + count * gap - time.monotonic()))

    copier = threading.Thread(target=copies, daemon=True)
    try:
        copier.start()
        process = app.start(session)
        # CopyQ holds at most 10,000 clips: in by then when the history is full and a copy is on top.
        def loaded():
            return app.count(session) >= size and any(str(text).startswith("busy ") for text in app.texts(session, 3))

        if wait_until(lambda: process.poll() is not None or loaded(), timeout, 0.2) and process.poll() is None:
            figures["busy_load_cpu_s"] = switches_and_ticks(process_tree(process.pid))[1] / os.sysconf("SC_CLK_TCK")
            # The copies stop here, so that no save of the last of them is under way as memory is read.
            done.set()
            time.sleep(3)
            figures["busy_anon_mb"] = memory_kb(process_tree(process.pid), "Anonymous") / 1024
        done.set()
        copier.join()
        app.stop(session, process)
    finally:
        done.set()
        if process and process.poll() is None:
            process.kill()
            process.wait()
        owner.close()


def run_once(app, session, owner_binary, probe_binary, tag, idle_seconds, pictures):
    app.restore(session)
    owner = Owner(owner_binary, session.env)
    figures = {"load": os.getloadavg()[0]}
    process = None
    # The program in front while idle, and the one a closed window hands the keyboard back to.
    terminal = subprocess.Popen(["xterm", "-title", "side-by-side-other"], env=session.env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    probe = FrameProbe(probe_binary, session.env)
    try:
        other = ""

        def found():
            nonlocal other
            result = subprocess.run(["xdotool", "search", "--sync", "--name", "side-by-side-other"], env=session.env,
                                    capture_output=True, text=True, timeout=10)
            other = (result.stdout.split() or [""])[0]
            return bool(other)

        wait_until(found, 30, 0.2)
        started = time.monotonic()
        process = app.start(session)
        probes, first_fetch = {}, None
        # A program may read what is on the clipboard as it starts without keeping it: copy on for a
        # while after the first fetch, and count from the first copy that was kept.
        while time.monotonic() - started < 60 and (first_fetch is None or time.monotonic() - first_fetch < 1.5):
            text = f"ready {tag} {len(probes)}"
            probes[owner.copy(text)] = text
            time.sleep(0.05)
            if first_fetch is None and any(owner.times(n)[1] for n in probes):
                first_fetch = time.monotonic()
        fetched = {text: owner.times(n)[1] for n, text in probes.items() if owner.times(n)[1]}
        captured = set()
        # Quillfen writes its file a moment after the capture.
        wait_until(lambda: captured.update(app.texts(session, len(probes) + 50)) or captured & fetched.keys(), 15, 0.3)
        fetches = [at for text, at in fetched.items() if text in captured]
        figures["ready_s"] = min(fetches) - started if fetches else None

        time.sleep(2)
        pids = process_tree(process.pid)
        figures["rss_mb"] = memory_kb(pids, "Rss") / 1024
        figures["pss_mb"] = memory_kb(pids, "Pss") / 1024
        figures["processes"] = len(pids)
        figures["anon_mb"] = memory_kb(pids, "Anonymous") / 1024

        activate(session, other)
        time.sleep(3)
        pids = process_tree(process.pid)
        figures["wakeups_per_s"], figures["idle_cpu_s_per_min"] = idle_figures(pids, idle_seconds)

        delays = []
        for i in range(50):
            number = owner.copy(f"latency {tag} {i}")
            time.sleep(0.5)
            owned, fetched = owner.times(number)
            if owned and fetched:
                delays.append((fetched - owned) * 1000)
        delays.sort()
        figures["fetched_of_50"] = len(delays)
        figures["fetch_ms"] = statistics.median(delays) if delays else None
        figures["fetch_p95_ms"] = delays[min(len(delays) - 1, int(len(delays) * 0.95))] if delays else None

        for gap in (0.1, 0.2):
            texts = [f"burst {gap} {tag} {i}" for i in range(100)]
            numbers = []
            for text in texts:
                numbers.append(owner.copy(text))
                time.sleep(gap)
            time.sleep(1)
            figures[f"kept_{gap}"] = kept(app, session, texts)
            figures[f"fetched_{gap}"] = sum(1 for n in numbers if owner.times(n)[1])
        window_figures(app, session, probe, process, other, figures, idle_seconds)

        texts = [f"after opening {tag} {i}" for i in range(200)]
        numbers = paced(owner.copy, texts, 0.02)
        time.sleep(1)
        figures["kept_200_after_open"] = kept(app, session, texts)
        figures["fetched_200_after_open"] = sum(1 for n in numbers if owner.times(n)[1])

        if app.keeps_images:
            numbers = paced(owner.copy_image, pictures, 0.13)
            time.sleep(1)
            figures["images_kept_0.13"] = kept(app, session, [sha256(p) for p in pictures], read=app.image_hashes)
            figures["images_fetched_0.13"] = sum(1 for n in numbers if owner.times(n)[1])
        app.stop(session, process)
    finally:
        if process and process.poll() is None:
            process.kill()
            process.wait()
        owner.close()
        probe.close()
        terminal.terminate()
        terminal.wait()
    return figures


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--sizes", default="10000,50000")
    parser.add_argument("--display")
    parser.add_argument("--idle", type=float, default=20, help="seconds of idle measured (default 20)")
    parser.add_argument("--app", default=os.path.join(ROOT, os.environ.get("BUILD_DIR", "build-app"), "src", "quillfen"))
    parser.add_argument("--before", help="an earlier build of Quillfen, measured in the same runs as \"Quillfen before\"")
    parser.add_argument("--json", help="also write every run's figures here")
    parser.add_argument("--backlog", type=int, default=300,
                        help="image clips awaiting text recognition as Quillfen starts, measured once per run at the "
                             "smallest size (default 300; 0 leaves it out)")
    parser.add_argument("--without-copyq", action="store_true", help="measure Quillfen only, even with CopyQ installed")
    args = parser.parse_args()
    # Ends like an interrupt, so the display and the programs go too.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("terminated"))
    if not os.access(args.app, os.X_OK):
        sys.exit(f"{args.app} is missing: build it first (scripts/build app)")
    apps = [Quillfen(args.app)]
    if args.before:
        if not os.access(args.before, os.X_OK):
            sys.exit(f"{args.before} is missing")
        apps.insert(0, Quillfen(args.before, "Quillfen before"))
    copyq = None if args.without_copyq else shutil.which("copyq")
    if copyq:
        apps.append(CopyQ(copyq))
    elif not args.without_copyq:
        print("CopyQ is not installed (apt install copyq): its columns are left out.")

    scratch = tempfile.mkdtemp(prefix="side-by-side.")
    owner_binary = os.path.join(scratch, "logging-owner")
    probe_binary = os.path.join(scratch, "frame-probe")
    for binary, libraries in ((owner_binary, "xcb"), (probe_binary, "xcb xcb-damage xcb-xtest xcb-keysyms")):
        flags = subprocess.run(["pkg-config", "--cflags", "--libs", *libraries.split()], capture_output=True,
                               text=True, check=True).stdout.split()
        source = os.path.join(ROOT, "bench", os.path.basename(binary) + ".c")
        subprocess.run(["cc", "-O1", "-o", binary, source, *flags], check=True)
    pictures = distinct_pngs(scratch, 100)
    backlog = text_pngs(scratch, args.backlog) if args.backlog > 0 else None
    sizes = [int(s) for s in args.sizes.split(",")]
    results = {}
    session = x11session.Session(args.display)
    try:
        for size in sizes:
            seeded = []
            for app in apps:
                reason = app.seed(session, size)
                if reason:
                    print(f"{app.name} left out at {size:,} clips: {reason}.", flush=True)
                else:
                    seeded.append(app)
            for run in range(args.runs):
                for app in seeded:
                    figures = run_once(app, session, owner_binary, probe_binary, f"{size}-{run}", args.idle,
                                       pictures)
                    busy_load_figures(app, session, owner_binary, size, f"{size}-{run}", figures)
                    # On a store of its own, apart from the figures above.
                    if backlog and isinstance(app, Quillfen) and size == min(sizes):
                        backlog_figures(app, session, backlog, figures)
                    results.setdefault(f"{app.name} {size}", []).append(figures)
                    print(f"{app.name} {size} run {run + 1}: {json.dumps(figures)}", flush=True)
    finally:
        session.close()
        shutil.rmtree(scratch, ignore_errors=True)
    if args.json:
        with open(args.json, "w") as f:
            json.dump(results, f, indent=1)
    report(results, apps)


def report(results, apps):
    rows = [("start → ready (s)", "ready_s", "{:.2f}"), ("resident memory after load, Rss (MB)", "rss_mb", "{:.0f}"),
            ("resident memory after load, Pss (MB)", "pss_mb", "{:.0f}"),
            ("anonymous memory after load (MB)", "anon_mb", "{:.0f}"),
            ("anonymous memory after a load with copies every 0.1 s from the start (MB)", "busy_anon_mb", "{:.1f}"),
            ("CPU time to that load (s)", "busy_load_cpu_s", "{:.2f}"),
            ("processes", "processes", "{:.0f}"),
            ("copy → content fetched, median (ms)", "fetch_ms", "{:.1f}"),
            ("copy → content fetched, p95 (ms)", "fetch_p95_ms", "{:.1f}"),
            ("copies fetched of 50 (0.5 s apart)", "fetched_of_50", "{:.0f}"),
            ("copies kept of 100, 0.1 s apart", "kept_0.1", "{:.0f}"),
            ("copies kept of 100, 0.2 s apart", "kept_0.2", "{:.0f}"),
            ("copies fetched of 100, 0.1 s apart", "fetched_0.1", "{:.0f}"),
            ("copies fetched of 100, 0.2 s apart", "fetched_0.2", "{:.0f}"),
            ("idle wake-ups per second", "wakeups_per_s", "{:.2f}"),
            ("idle CPU (s per minute)", "idle_cpu_s_per_min", "{:.3f}"),
            ("first opening: shortcut → first frame (ms)", "open_first_ms", "{:.0f}"),
            ("later opening: shortcut → first frame (ms)", "open_later_ms", "{:.0f}"),
            ("frames after a later opening until still (ms)", "settle_later_ms", "{:.0f}"),
            ("typed character echoed in the search field (ms)", "echo_ms", "{:.1f}"),
            ("anonymous memory with the window open (MB)", "anon_open_mb", "{:.0f}"),
            ("anonymous memory 30 s after it closed (MB)", "anon_closed_mb", "{:.0f}"),
            ("idle wake-ups per second after an opening", "wakeups_after_open_per_s", "{:.2f}"),
            ("idle CPU after an opening (s per minute)", "idle_cpu_after_open_s_per_min", "{:.3f}"),
            ("copies kept of 200 at 50 per second, after the bar's first opening", "kept_200_after_open", "{:.0f}"),
            ("image copies kept of 100, 0.13 s apart", "images_kept_0.13", "{:.0f}"),
            ("memory while recognising a backlog of images at start (peak / 60 s later, MB)",
             ("backlog_peak_mb", "backlog_later_mb"), "{:.0f}"),
            ("load average (1 min) during runs", "load", "{:.1f}")]
    sizes = sorted({int(key.split()[-1]) for key in results})
    for size in sizes:
        print(f"\n{size:,} clips (median of {len(results.get(f'Quillfen {size}', []))} runs)")
        names = [app.name for app in apps]
        compared = "Quillfen" in names and "CopyQ" in names
        print("| | " + " | ".join(names) + (" | Quillfen ÷ CopyQ |" if compared else " |"))
        print("|---" * (len(names) + 1 + compared) + "|")
        for label, key, form in rows:
            # A row of several keys shows their figures together, as "a / b".
            keys = key if isinstance(key, tuple) else (key,)
            figures = [[median([run.get(k) for run in results.get(f"{name} {size}", [])]) for k in keys]
                       for name in names]
            cells = [" / ".join(form.format(v) for v in f) if None not in f else "–" for f in figures]
            values = dict(zip(names, (f[0] for f in figures)))
            if compared:
                ours, theirs = values["Quillfen"], values["CopyQ"]
                ratio = ours / theirs if ours is not None and theirs else None
                cells.append(f"{ratio:.2f}×" if ratio is not None and key != "load" and len(keys) == 1 else "")
            print(f"| {label} | " + " | ".join(cells) + " |")


if __name__ == "__main__":
    main()
