#!/usr/bin/env python3
"""Ctrl+V into the Paste Bar's search field while another program offers its text among n targets (0, 30,000,
100,000): how long the bar stops answering (the slowest _NET_WM_PING answer while the paste is under way, seen by
paste-freeze.c, which also owns the clipboard and presses the keys), and how often the owner was asked for its
target list (once is the program's reader, as the copy is taken; more is a read on the interface thread).
Prints one line per n; exits non-zero when the bar did not open or the copy was never kept.

    bench/paste-freeze.py [--app build/src/quillfen] [--display :N] [--targets 0,30000,100000]
"""
import argparse
import os
import subprocess
import sys
import time

from x11session import Session

HERE = os.path.dirname(os.path.abspath(__file__))


def visible_bar(env):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "Quillfen Paste Bar"], env=env,
                           capture_output=True, text=True).stdout.split()
    return found[0] if found else None


def wait_for(condition, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", default=os.path.join(os.environ.get("BUILD_DIR", "build"), "src", "quillfen"))
    parser.add_argument("--display")
    parser.add_argument("--targets", default="0,30000,100000")
    args = parser.parse_args()
    session = Session(args.display)
    probe = os.path.join(session.scratch, "paste-freeze")
    flags = subprocess.run(["pkg-config", "--cflags", "--libs", "xcb", "xcb-xtest", "xcb-keysyms"], check=True,
                           capture_output=True, text=True).stdout.split()
    subprocess.run(["cc", "-O1", "-o", probe, os.path.join(HERE, "paste-freeze.c"), *flags], check=True)
    try:
        if not session.start_app(args.app):
            sys.exit("the application did not start")
        for count in [int(n) for n in args.targets.split(",")]:
            subprocess.run(["xdotool", "key", "super+shift+v"], env=session.env, check=True)
            bar = wait_for(lambda: visible_bar(session.env), 20)
            if not bar:
                sys.exit("the bar did not open")
            time.sleep(0.8)
            # A letter typed in the bar goes to the search field; BackSpace leaves the field empty and focused.
            subprocess.run(["xdotool", "type", "x"], env=session.env, check=True)
            subprocess.run(["xdotool", "key", "BackSpace"], env=session.env, check=True)
            text = f"pasted from {count} targets"
            owner = subprocess.Popen([probe, bar, str(count), text, "3"], env=session.env, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, text=True)
            if owner.stdout.readline().strip() != "owned":
                sys.exit("the probe did not take the clipboard")
            if session.wait_for_text(text, 60) is None:
                sys.exit(f"the copy among {count} targets was not kept")
            owner.stdin.write("paste\n")
            owner.stdin.flush()
            figures = {}
            for line in owner.stdout:
                key, _, value = line.strip().partition(" ")
                if key == "done":
                    break
                figures[key] = value
            owner.stdin.close()
            owner.wait()
            print(f"{count:>7} targets: bar unanswered for {figures.get('longest', '?'):>6} ms at the longest, "
                  f"target list asked {figures.get('targets-asked', '?')} time(s)")
            subprocess.run(["xdotool", "key", "super+shift+v"], env=session.env, check=True)
            wait_for(lambda: not visible_bar(session.env), 20)
            time.sleep(0.5)
    finally:
        session.close()


if __name__ == "__main__":
    main()
