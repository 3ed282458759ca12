#!/usr/bin/python3
"""The program's end under Xvfb and openbox: with the object manager, the boat and its
threads running, Alt+F4 on the main window ends the process within 10 seconds with exit
code 0, and the settings file's WindowPosition is the window's place and size as the X
server had them just before.

Usage: e2e_frame_close.py PROBE  (the frame_close_probe program)
"""
import re
import sys
import time

from xsession import Failure, XSession, run_test


def check(condition, message):
    if not condition:
        raise Failure(message)


def geometry(x, window):
    info = x.tool("xwininfo", "-id", window)
    values = [int(re.search(pattern + r":\s+(-?\d+)", info).group(1))
              for pattern in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")]
    return tuple(values)


def stored(path, name):
    with open(path, encoding="utf-8") as f:
        for line in f:
            key, sep, value = line.strip().partition("=")
            if sep and key == name:
                return value.strip().strip('"')
    raise Failure("%s is not in %s" % (name, path))


def main(probe_path):
    with XSession() as x:
        probe = x.start_program([probe_path], name="^Helmora$", interactive=True)
        settings = probe.expect("settings ", what="the settings path").split(" ", 1)[1]
        probe.expect("ready", what="the probe to start")
        time.sleep(1.5)  # a tick or two of the timer with the threads running
        gx, gy, w, h = geometry(x, probe.window)
        x.tool("xdotool", "windowactivate", "--sync", probe.window)
        x.keys("alt+F4")
        try:
            code = probe.process.wait(timeout=10)
        except Exception:
            raise Failure("the program did not end within 10 s of Alt+F4")
        check(code == 0, "exit code %d" % code)
        check("ended" in probe.drain(0.5) + probe.seen, "the teardown did not return")
        position = stored(settings, "WindowPosition")
        want = "1,%d,%d,%d,%d" % (gx, gy, gx + w, gy + h)
        check(position == want, "WindowPosition %r, the window was at %r" % (position, want))
        print("ok: ended with 0, WindowPosition %s" % position)


if __name__ == "__main__":
    run_test(main, sys.argv[1])
