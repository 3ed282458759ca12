#!/usr/bin/python3
"""The QuickView window under a real X server, with real pointer events from xdotool, over
a real chart: the red rectangle is dragged past the picture's right edge (the pointer stays
on the edge), and the release re-origins the view on the rectangle's centre. The screen is
saved, and the red outline is looked for in it. A double click on the picture centres the
view on that place.

Usage: e2e_quickview.py PROBE FIXTURES_DIR SCREENSHOT [--view]
  (the quickview_probe program; with --view the chart_view_probe program, whose real chart
  view hosts the window)
"""
import os
import re
import subprocess
import sys

from xsession import Failure, XSession, run_test

CHART = "charts/noaa/11361_2.KAP"


def check(condition, message):
    if not condition:
        raise Failure(message)


def numbers(line):
    return [int(v) for v in line.split()[1:]]


def half_away(v):
    return int(v + 0.5) if v >= 0 else -int(-v + 0.5)


def pixel(screenshot, x, y):
    out = subprocess.run(["convert", screenshot, "-crop", "1x1+%d+%d" % (x, y), "-depth", "8", "txt:-"],
                         capture_output=True, text=True, check=True).stdout
    m = re.search(r"\((\d+),(\d+),(\d+)", out.splitlines()[-1])
    return tuple(int(v) for v in m.groups())


def main(probe_path, fixtures, screenshot, in_view=False):
    chart = os.path.join(os.environ.get("HELMORA_FIXTURES") or fixtures, CHART)
    if not os.path.exists(chart):
        print("SKIPPED: %s not found" % chart)
        return
    with XSession() as x:
        if in_view:
            probe = x.start_program([probe_path, chart, "--quickview"], name="^Helmora", interactive=True)
        else:
            probe = x.start_program([probe_path, chart], name="QuickView Probe", interactive=True)
        probe.expect("ready", what="the probe to start")

        def ask(command):
            probe.send(command)
            line = probe.expect(command + " ", what=command)
            probe.expect("ok " + command)
            return numbers(line)

        def move(px, py):
            x.tool("xdotool", "mousemove", "--sync", str(px), str(py))

        wx, wy, ww, wh, rx, ry, rw, rh = ask("quickview")
        ox, oy, zoom, cw, ch, iw, ih, pw, ph = ask("where")
        check(ww > pw and wh > ph, "the window frames its picture: %s" % [ww, wh, pw, ph])
        check(rw > 0 and rh > 0, "a red rectangle: %s" % [rw, rh])
        # The picture's screen origin: the window's less its frame (the same left and bottom
        # border on each side, the caption above).
        border = (ww - pw) // 2
        px0, py0 = wx + border, wy + wh - border - ph
        check(rx - px0 == half_away(ox * pw / iw), "rectangle left at the origin: %d" % (rx - px0))

        # Drag from the rectangle's middle to past the picture's right edge.
        start = (rx + rw // 2, ry + rh // 2)
        move(*start)
        x.tool("xdotool", "mousedown", "1")
        for step in range(1, 9):
            move(start[0] + step * (px0 + pw + 60 - start[0]) // 8, start[1])
        x.tool("xdotool", "sleep", "0.3")
        location = x.tool("xdotool", "getmouselocation")
        mx = int(re.search(r"x:(\d+)", location).group(1))
        my = int(re.search(r"y:(\d+)", location).group(1))
        check(mx == px0 + pw, "the pointer held on the picture's right edge %d: at %d" % (px0 + pw, mx))
        check(my == start[1], "the pointer's height kept: %d" % my)
        _, _, _, _, rx2, ry2, rw2, rh2 = ask("quickview")
        check((rx2 - rx, ry2 - ry) == (px0 + pw - start[0], 0),
              "the rectangle moved with the pointer: %s" % [rx2 - rx, ry2 - ry])
        check((rw2, rh2) == (rw, rh), "its size kept")
        x.tool("xdotool", "mouseup", "1")
        origin = numbers(probe.expect("origin ", what="the view to re-origin"))

        # The rectangle's centre as fractions of the picture, an image pixel; the view is
        # centred there (zoom 1 in this probe: the view pixel is the image pixel less the
        # origin).
        left, top = rx2 - px0, ry2 - py0
        image = (half_away((left + half_away(rw2 / 2)) / pw * iw), half_away((top + half_away(rh2 / 2)) / ph * ih))
        expected = (image[0] - (cw // 2) * zoom, image[1] - (ch // 2) * zoom)
        check(zoom == 1, "zoom 1: %d" % zoom)
        check(abs(origin[0] - expected[0]) <= 1 and abs(origin[1] - expected[1]) <= 1,
              "origin %s, expected %s" % (origin, expected))
        where = ask("where")
        check(where[:2] == origin, "where %s" % where)
        # Released, the rectangle shows the view's new place.
        _, _, _, _, rx3, ry3, _, _ = ask("quickview")
        check(rx3 - px0 == half_away(origin[0] * pw / iw) and ry3 - py0 == half_away(origin[1] * ph / ih),
              "the rectangle follows the view: %s" % [rx3 - px0, ry3 - py0])

        # A double click on the picture, away from the rectangle: the view is centred on
        # the chart's pixel at that fraction of the picture (truncated).
        at = (50, 100)
        move(px0 + at[0], py0 + at[1])
        x.tool("xdotool", "click", "--repeat", "2", "--delay", "80", "1")
        origin = numbers(probe.expect("origin ", what="the double click to re-origin"))
        image = (int(at[0] / pw * iw), int(at[1] / ph * ih))
        expected = (image[0] - (cw // 2) * zoom, image[1] - (ch // 2) * zoom)
        check(abs(origin[0] - expected[0]) <= 1 and abs(origin[1] - expected[1]) <= 1,
              "double click: origin %s, expected %s" % (origin, expected))
        extra = [line for line in probe.drain(0.5) if line.startswith("origin ")]
        check(not extra, "one re-origin for a double click: %s" % extra)
        _, _, _, _, rx3, ry3, _, _ = ask("quickview")

        move(20, 20)
        x.tool("xdotool", "sleep", "0.5")
        os.makedirs(os.path.dirname(os.path.abspath(screenshot)), exist_ok=True)
        x.tool("import", "-window", "root", screenshot)
        # The outline's left edge, halfway down, and the caption strip.
        red = pixel(screenshot, rx3, ry3 + rh2 // 2)
        check(red == (255, 0, 0), "red outline at (%d, %d): %s" % (rx3, ry3 + rh2 // 2, red))
        caption = pixel(screenshot, wx + ww // 2, wy + border + 1)
        check(caption != (255, 0, 0), "a caption above the picture: %s" % (caption,))
        probe.send("quit")
    print("quickview: dragged, clamped and re-origined; screenshot at", screenshot)


if __name__ == "__main__":
    run_test(main, sys.argv[1], sys.argv[2], sys.argv[3], "--view" in sys.argv[4:])
