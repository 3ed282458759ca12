#!/usr/bin/python3
"""HELMORA as a user starts it the first time, with a fresh HOME whose chart directory's
noaarast/ folder holds copies of three real charts as .eap files: the start installs them,
the tips come and Return closes them, then the Open Chart dialog lists the charts with the
plotting grid; the keyboard picks 11361_3 and Return opens it in a real chart window: the main window's title names the
chart after "Helmora - ", and the screenshot shows the chart, its pixels the chart's own
colours over the middle of the window. The new window, opened with its QuickView window, has
the keyboard: Right, with nothing clicked, scrolls the chart to the east.

Usage: e2e_helmora_openchart.py HELMORA FIXTURES_DIR OUTPUT_DIR
"""
import os
import re
import subprocess
import sys

from xsession import XSession, run_test
from e2e_helmora import close_help, first_start_to_open_chart, put_eap_charts, activate, check, geometry, key, named, wait_for, window_name

CHARTS = ["11361_2", "11361_3", "12205_7"]
CHOSEN = "11361_3"


def kap_palette(path):
    """The day palette (RGB/ lines) of a KAP header."""
    colours = set()
    with open(path, "rb") as f:
        head = f.read(200000)
    for match in re.finditer(rb"RGB/\d+,(\d+),(\d+),(\d+)", head.split(b"\x1a")[0]):
        colours.add(tuple(int(v) for v in match.groups()))
    return colours


def colours_in(shot, box):
    """The colours of the box's pixels with their counts (ImageMagick's histogram)."""
    x, y, w, h = box
    out = subprocess.run(["convert", shot, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", "-depth", "8",
                          "-format", "%c", "histogram:info:-"], capture_output=True, text=True, check=True).stdout
    counts = {}
    for line in out.splitlines():
        match = re.match(r"\s*(\d+):\s*\(\s*(\d+),\s*(\d+),\s*(\d+)", line)
        if match:
            counts[tuple(int(v) for v in match.groups()[1:])] = int(match.group(1))
    return counts


def rgb(shot):
    """The screenshot's RGB bytes and its width."""
    size = subprocess.run(["identify", "-format", "%w", shot], capture_output=True, text=True, check=True).stdout
    data = subprocess.run(["convert", shot, "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout
    return data, int(size)


def shift_east(before, after, box, widest):
    """The shift dx (1 to widest) by which the box of `after` shows what `before` showed dx
    pixels further right, or None."""
    (a, width), (b, _) = before, after
    x, y, w, h = box

    def row(data, px, py):
        i = (py * width + px) * 3
        return data[i:i + w * 3]

    for dx in range(1, widest + 1):
        if all(row(b, x, y + k) == row(a, x + dx, y + k) for k in range(h)):
            return dx
    return None


def main(helmora, fixtures, output):
    noaa = os.path.join(os.environ.get("HELMORA_FIXTURES") or fixtures, "charts", "noaa")
    if not all(os.path.exists(os.path.join(noaa, c + ".KAP")) for c in CHARTS):
        print("SKIPPED: the charts %s are not in %s" % (CHARTS, noaa))
        return
    os.makedirs(output, exist_ok=True)
    with XSession() as x:
        put_eap_charts(x, noaa, CHARTS)
        app, window, dialog = first_start_to_open_chart(x, helmora)
        x.tool("import", "-window", "root", os.path.join(output, "dialog.png"))

        # The list has the focus on its first row, 11361_2 (the first start lists every
        # chart); the next is 11361_3.
        key(x, "Down")
        x.tool("import", "-window", "root", os.path.join(output, "dialog-chosen.png"))
        key(x, "Return")
        wait_for("the Open Chart dialog to close", lambda: not named(x, "Open Chart"), 20)
        close_help(x)  # the first run's quick start, over the main window

        title = wait_for("the main window named after the chart",
                         lambda: (window_name(x, window) or "").startswith("Helmora - " + CHOSEN + " - ")
                         and window_name(x, window), 30)
        x.tool("xdotool", "mousemove", "--sync", "1", "1")
        x.tool("xdotool", "sleep", "1")
        shot = os.path.join(output, "opened.png")
        x.tool("import", "-window", "root", shot)

        # The middle of the main window is the chart window's: its pixels are the chart's.
        mx, my, mw, mh = geometry(x, window)
        box = (mx + mw // 2 - 100, my + mh // 2 - 80, 200, 160)
        palette = kap_palette(os.path.join(noaa, CHOSEN + ".KAP"))
        counts = colours_in(shot, box)
        total = sum(counts.values())
        charted = sum(n for c, n in counts.items() if c in palette)
        check(total == box[2] * box[3], "histogram of %d pixels" % total)
        check(len([c for c in counts if c in palette]) >= 3, "fewer than three chart colours: %s" % counts)
        check(charted >= total * 0.97, "%d of %d pixels in the chart's colours" % (charted, total))

        # Right, with nothing clicked since the window opened: the chart moves west under
        # the window by the view's scroll step (a sixth of its width).
        before = rgb(shot)
        key(x, "Right")
        moved = os.path.join(output, "after-right.png")

        def scrolled():
            x.tool("import", "-window", "root", moved)
            return shift_east(before, rgb(moved), box, mw // 2)

        dx = wait_for("Right to scroll the new chart window", scrolled, 20)
        check(dx >= 50, "the chart moved %d pixels: not a scroll step" % dx)

        activate(x, window)
        key(x, "alt+F4")
        app.process.wait(timeout=30)
        check(app.process.returncode == 0, "helmora ended with %s" % app.process.returncode)
    print("helmora_openchart: %r opened from the Open Chart dialog; %d of %d pixels in its colours; Right "
          "scrolled it %d pixels; screenshots in %s" % (title, charted, total, dx, output))


if __name__ == "__main__":
    run_test(main, sys.argv[1], sys.argv[2], sys.argv[3])
