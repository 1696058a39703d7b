"""A throw-away desktop for driving the real application from bench scripts: HOME and XDG folders of its own, an
Xvfb display with openbox, xclip as the other application, and store.json read back."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time


def start_xvfb(display=None):
    """Xvfb on `display`, or on a free number it picks itself (-displayfd: sessions started at the same time never
    race for one); returns the process and its display once it takes connections."""
    read, write = os.pipe()
    process = subprocess.Popen(
        ["Xvfb", *([display] if display else []), "-displayfd", str(write), "-screen", "0", "1280x800x24",
         "-nolisten", "tcp"], pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as f:
        number = f.readline().strip()
    if not number:
        process.wait()
        sys.exit("Xvfb did not start")
    return process, f":{number}"


def start_session_bus(env):
    """A private session bus in `env`; returns its daemon's pid, or None when dbus-daemon is not installed."""
    import shutil
    import subprocess
    if not shutil.which("dbus-daemon"):
        if not env.get("DBUS_SESSION_BUS_ADDRESS"):
            print("no dbus-daemon and no session bus: start-up includes Qt's attempt to autolaunch one",
                  file=sys.stderr)
        return None
    lines = subprocess.run(["dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"], env=env,
                           check=True, capture_output=True, text=True).stdout.split()
    env["DBUS_SESSION_BUS_ADDRESS"] = lines[0]
    return int(lines[1])


def openbox_config(folder):
    """Arguments that start openbox with its usual configuration but without the iconify animation, which
    would otherwise add its frames to every window shown or hidden."""
    default = "/etc/xdg/openbox/rc.xml"
    try:
        with open(default) as f:
            text = f.read()
    except OSError:
        return []
    path = os.path.join(folder, "openbox-rc.xml")
    with open(path, "w") as f:
        f.write(text.replace("<animateIconify>yes</animateIconify>", "<animateIconify>no</animateIconify>"))
    return ["--config-file", path]


class Session:
    def __init__(self, display=None):
        self.scratch = tempfile.mkdtemp(prefix="quillfen-bench.")
        self.env = dict(os.environ)
        for key in ("HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"):
            self.env[key] = os.path.join(self.scratch, key.lower())
            os.makedirs(self.env[key], mode=0o700)
        for key in ("QUILLFEN_SYNC_FOLDER", "QUILLFEN_INFO_OVERRIDE", "QT_QPA_PLATFORM"):
            self.env.pop(key, None)
        self.store = os.path.join(self.env["XDG_DATA_HOME"], "Norvash", "store.json")
        xvfb, self.env["DISPLAY"] = start_xvfb(display)
        self.background = [xvfb]
        self.background.append(subprocess.Popen(["openbox", *openbox_config(self.scratch)], env=self.env,
                                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        time.sleep(0.5)
        self.app = None

    def close(self):
        self.stop_app()
        for process in reversed(self.background):
            process.terminate()
            process.wait()
        shutil.rmtree(self.scratch, ignore_errors=True)

    def copy(self, data, target=None):
        """Puts `data` (text or bytes) on the clipboard; xclip stays behind in the background to serve it."""
        command = ["xclip", "-selection", "clipboard", "-i"] + (["-t", target] if target else [])
        payload = data.encode() if isinstance(data, str) else data
        subprocess.run(command, input=payload, env=self.env, check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)

    def copy_file(self, path, target):
        subprocess.run(["xclip", "-selection", "clipboard", "-t", target, "-i", path], env=self.env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def history(self):
        """The history's clips, or None when store.json does not parse; no file is an empty history."""
        try:
            with open(self.store, "rb") as f:
                data = f.read()
        except FileNotFoundError:
            return []
        try:
            history = json.loads(data)["history"]
            return history if isinstance(history, list) else None
        except (ValueError, KeyError, TypeError):
            return None

    def texts(self):
        history = self.history()
        return None if history is None else {clip.get("text") for clip in history}

    def wait_for_text(self, text, timeout):
        """Seconds until a clip with `text` is in store.json; None after `timeout`."""
        started = time.monotonic()
        while time.monotonic() - started < timeout:
            texts = self.texts()
            if texts and text in texts:
                return time.monotonic() - started
            time.sleep(0.02)
        return None

    def start_app(self, path, ready_prefix="ready", timeout=20):
        """Starts the application and copies probes until one is saved; False when none is within `timeout`."""
        self.app = subprocess.Popen([path], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + timeout
        probe = 0
        while time.monotonic() < deadline:
            text = f"{ready_prefix} {probe}"
            self.copy(text)
            probe += 1
            if self.wait_for_text(text, 0.6) is not None:
                return True
        return False

    def stop_app(self, kill=False):
        if self.app and self.app.poll() is None:
            if kill:
                self.app.kill()
            else:
                self.app.terminate()
            self.app.wait()
        self.app = None
