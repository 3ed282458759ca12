#!/usr/bin/python3
"""The progress dialog shows and stays current while the GUI thread is busy with the work,
and no timer runs inside the work: checked from outside with screenshots under Xvfb.

Usage: e2e_progress.py PROBE [SCREENSHOT_DIR]  (the progress_probe program)
"""
import os
import re
import subprocess
import sys
import tempfile
import time

from PIL import Image, ImageChops

from xsession import Failure, XSession, run_test


def check(condition, message):
    if not condition:
        raise Failure(message)


def geometry(x, window):
    out = x.tool("xwininfo", "-id", window)
    values = {}
    for key, name in (("x", "Absolute upper-left X"), ("y", "Absolute upper-left Y"),
                      ("w", "Width"), ("h", "Height")):
        match = re.search(r"^\s*%s:\s*(-?\d+)" % re.escape(name), out, re.M)
        check(match, "xwininfo gave no %s: %s" % (name, out))
        values[key] = int(match.group(1))
    check("IsViewable" in out, "the dialog is not mapped: %s" % out)
    return values


def shot(x, g, path):
    x.tool("import", "-window", "root", "-crop", "%dx%d+%d+%d" % (g["w"], g["h"], g["x"], g["y"]), "+repage", path)
    return Image.open(path).convert("RGB")


def main(probe_path, out_dir):
    os.makedirs(out_dir, exist_ok=True)
    with XSession() as x:
        probe = x.start_program([probe_path], name="Progress Probe", interactive=True)
        probe.expect("ready", what="the probe to start")
        probe.send("work")
        window = probe.expect("dialog ", what="the dialog's window").split()[1]
        probe.expect("working", what="the work to start")
        started = time.monotonic()
        time.sleep(0.8)
        g = geometry(x, window)
        check(g["w"] > 100 and g["h"] > 30, "the dialog is too small: %s" % g)
        first = shot(x, g, os.path.join(out_dir, "progress-1.png"))
        time.sleep(max(0.0, started + 1.8 - time.monotonic()))
        second = shot(x, g, os.path.join(out_dir, "progress-2.png"))
        busy = probe.drain(0.05)
        check("done" not in busy, "the work ended before the second screenshot: %s" % busy)

        for name, image in (("first", first), ("second", second)):
            colours = image.getcolors(maxcolors=1 << 16)
            check(colours is None or len(colours) > 2, "the %s screenshot is blank: %s" % (name, colours))
        check(ImageChops.difference(first, second).getbbox() is not None,
              "the dialog did not change while the work went on")

        probe.expect("done", timeout=20, what="the work to end")
        check("timer fired" not in probe.seen, "the timer ran inside the work: %s" % probe.seen)
        probe.expect("timer fired", timeout=10, what="the zero-delay timer")
        probe.send("quit")
    print("progress: all checks passed")


if __name__ == "__main__":
    run_test(main, sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else tempfile.mkdtemp(prefix="progress-"))
