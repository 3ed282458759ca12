#!/usr/bin/python3
"""HELMORA as a user starts it the first time, with a fresh HOME whose chart directory's
noaarast/ folder holds copies of three real charts as .eap files: the start installs them,
the tips come and Return closes them, then the Open Chart dialog lists the charts with the
plotting grid; the keyboard picks 11361_3 and Return opens it in a real chart window: the main window's title names the
chart after "Helmora - ", and the screenshot shows the chart, its pixels the chart's own
colours over the middle of the window.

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

        activate(x, window)
        key(x, "alt+F4")
        app.process.wait(timeout=30)
        check(app.process.returncode == 0, "helmora ended with %s" % app.process.returncode)
    print("helmora_openchart: %r opened from the Open Chart dialog; %d of %d pixels in its colours; "
          "screenshots in %s" % (title, charted, total, output))


if __name__ == "__main__":
    run_test(main, sys.argv[1], sys.argv[2], sys.argv[3])
