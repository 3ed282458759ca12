#!/usr/bin/python3
"""A chart window under a real X server: the chart_view_probe holds one chart window on a
real NOAA chart; after scrolls in each direction (and a centring) the screen is saved, and
the part of it inside the window's client area, between the chart's corners and inside its
raster, must equal GDAL's decode of that window of the chart, pixel for pixel.

Usage: e2e_chart_view.py PROBE FIXTURES_DIR SCREENSHOT_PREFIX
"""
import os
import subprocess
import sys
import tempfile

from xsession import Failure, XSession

HERE = os.path.dirname(os.path.abspath(__file__))
WINDOW_RGB = os.path.join(HERE, "..", "app", "view", "gdal_window_rgb.py")
CASES = [
    ("11361_2.KAP", ["scroll east 150", "scroll south 220", "scroll west 40", "scroll north 30"]),
    ("14926_31.KAP", ["scroll east 300", "scroll south 120", "scroll west 70", "scroll north 20"]),
]


def check(condition, message):
    if not condition:
        raise Failure(message)


def compare(chart, screenshot, where, tmp):
    x, y, w, h, ox, oy, zoom, nwx, nwy, sex, sey, rw, rh, mode = where
    check(zoom == 1, "zoom 1: %d" % zoom)
    if mode == 0:  # grid mode: the raster between the corners
        lo_x, lo_y, hi_x, hi_y = nwx, nwy, sex, sey
    else:          # framed: the raster but its last row and column
        lo_x, lo_y, hi_x, hi_y = 0, 0, rw, rh
    x0, y0 = max(ox, lo_x, 0), max(oy, lo_y, 0)
    x1, y1 = min(ox + w - 1, hi_x, rw - 2), min(oy + h - 1, hi_y, rh - 2)
    check(x0 < x1 and y0 < y1, "some chart in view: %s" % [x0, y0, x1, y1])
    cols, rows = x1 - x0 + 1, y1 - y0 + 1
    theirs_path = os.path.join(tmp, "gdal.rgb")
    subprocess.run(["/usr/bin/python3", WINDOW_RGB, chart, str(x0), str(y0), str(cols), str(rows), theirs_path],
                   check=True)
    ours_path = os.path.join(tmp, "ours.rgb")
    sx, sy = x + (x0 - ox), y + (y0 - oy)
    subprocess.run(["convert", screenshot, "-crop", "%dx%d+%d+%d" % (cols, rows, sx, sy), "+repage", "-depth", "8",
                    "rgb:" + ours_path], check=True)
    with open(theirs_path, "rb") as f:
        theirs = f.read()
    with open(ours_path, "rb") as f:
        ours = f.read()
    check(len(ours) == len(theirs), "crop size %d against %d" % (len(ours), len(theirs)))
    differing = [i // 3 for i in range(0, len(ours), 3) if ours[i:i + 3] != theirs[i:i + 3]]
    if differing:
        first = differing[0]
        raise Failure("%d pixels differ; first at view %d %d: ours %s, GDAL %s" % (
            len(differing), x0 - ox + first % cols, y0 - oy + first // cols, tuple(ours[first * 3:first * 3 + 3]),
            tuple(theirs[first * 3:first * 3 + 3])))
    return cols * rows


def main(probe_path, fixtures, prefix):
    root = os.environ.get("HELMORA_FIXTURES") or fixtures
    charts = [(os.path.join(root, "charts", "noaa", name), steps) for name, steps in CASES]
    if not all(os.path.exists(c) for c, _ in charts):
        print("SKIPPED: the shared fixtures were not found under %s" % root)
        return
    os.makedirs(os.path.dirname(os.path.abspath(prefix)), exist_ok=True)
    for chart, steps in charts:
        with XSession() as x, tempfile.TemporaryDirectory() as tmp:
            probe = x.start_program([probe_path, chart], name="Helmora", interactive=True)
            probe.expect("ready", what="the probe to start")

            def ask(command):
                probe.send(command)
                line = probe.expect(lambda l: l.startswith("where ") or l == "ok " + command, what=command)
                if line.startswith("where "):
                    probe.expect("ok " + command)
                    return [int(v) for v in line.split()[1:]]
                return None

            for step in steps:
                ask(step)
            where = ask("where")
            x.tool("xdotool", "mousemove", "--sync", "1", "1")
            x.tool("xdotool", "sleep", "0.5")
            shot = "%s-%s.png" % (prefix, os.path.splitext(os.path.basename(chart))[0])
            x.tool("import", "-window", "root", shot)
            compared = compare(chart, shot, where, tmp)
            print("%s: %d pixels equal GDAL's decode after %s" % (os.path.basename(chart), compared, steps))
            ask("quit")


if __name__ == "__main__":
    try:
        main(*sys.argv[1:4])
    except Failure as e:
        print("FAILED: %s" % e)
        sys.exit(1)
