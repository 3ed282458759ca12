#!/usr/bin/python3
"""The console under Xvfb and openbox: after start-up the fix indicator in the right-hand
column is red ("No GPS"); once the boat has a fix it is exactly green, and the Boat, SOG and
COG panes show new pixels.

Usage: e2e_console.py PROBE [SCREENSHOT_DIR]  (the console_probe program)
"""
import os
import sys
import tempfile

from PIL import Image

from xsession import Failure, XSession

RED = (255, 0, 0)
GREEN = (0, 255, 0)


def check(condition, message):
    if not condition:
        raise Failure(message)


def screenshot(x, path):
    x.tool("import", "-window", "root", path)
    return Image.open(path).convert("RGB")


def box_of(image, colour, x0):
    """The bounding box of the pixels of exactly that colour right of x0, or None."""
    w, h = image.size
    px = image.load()
    xs, ys = [], []
    for y in range(h):
        for x in range(x0, w):
            if px[x, y] == colour:
                xs.append(x)
                ys.append(y)
    if len(xs) < 50:
        return None
    return min(xs), min(ys), max(xs), max(ys)


def main(probe_path, out_dir):
    os.makedirs(out_dir, exist_ok=True)
    with XSession(width=1000, height=800) as x:
        probe = x.start_program([probe_path], name="^Helmora$", interactive=True)
        probe.expect("ready", what="the probe to start")
        first = screenshot(x, os.path.join(out_dir, "console-start.png"))
        # The right-hand column of the 900 pixel wide frame.
        red = box_of(first, RED, 600)
        check(red is not None, "no red indicator in the right-hand column")
        probe.expect("fixed", what="the fix")
        second = screenshot(x, os.path.join(out_dir, "console-fix.png"))
        green = box_of(second, GREEN, 600)
        check(green is not None, "the indicator did not turn green")
        check(abs(green[0] - red[0]) <= 1 and abs(green[1] - red[1]) <= 1,
              "the indicator moved: %s then %s" % (red, green))
        check(box_of(second, RED, 600) is None, "red is left in the column")
        # Above the indicator: the Boat, SOG and COG panes changed.
        column = (red[0] - 10, 40, 900, red[1])
        check(first.crop(column).tobytes() != second.crop(column).tobytes(),
              "the Boat, SOG and COG panes did not change")
        print("ok: red at %s, green at %s" % (red, green))


if __name__ == "__main__":
    try:
        main(sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else tempfile.mkdtemp(prefix="console-"))
    except Failure as e:
        print("FAIL: %s" % e)
        sys.exit(1)
