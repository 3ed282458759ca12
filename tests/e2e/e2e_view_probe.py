#!/usr/bin/python3
"""Dragging and panning a chart window on a real NOAA chart under Xvfb: the
chart_view_probe holds one window on 11361_2.KAP at zoom 1. The boat is put at the
position GDAL gives for the image pixel under the window's centre; a first drag of it
asks "Object Locked", Alt+Y unlocks it, a second drag moves it by (dx, dy). After `save`
the navigation database (Debian's python3 and its sqlite3 module) holds a boat whose
image pixel (gdaltransform -i on the KAP; GDAL's longitudes east-positive, ours
west-positive) moved by (dx, dy) within 1.5 pixels, and the boat's colour shows at the
release point. Then the Pan tool (command 32796) pressed in the east sector moves the
origin that `where` reports east by a multiple of the scroll step, not north or south, and
two screenshots 0.5 s after the release are equal.

Usage: e2e_view_probe.py PROBE FIXTURES_DIR OUTPUT_DIR
"""
import os
import sqlite3
import subprocess
import sys

from xsession import Failure, XSession, run_test

CHART = "11361_2.KAP"


def check(condition, message):
    if not condition:
        raise Failure(message)


def gdal(chart, values, inverse=False):
    args = ["gdaltransform"] + (["-i"] if inverse else []) + ["-t_srs", "EPSG:4326", chart]
    out = subprocess.run(args, input="%r %r\n" % values, capture_output=True, text=True, check=True).stdout
    a, b = out.split()[:2]
    return float(a), float(b)


def green_centre(path, box):
    x0, y0, w, h = box
    out = subprocess.run(["convert", path, "-crop", "%dx%d+%d+%d" % (w, h, x0, y0), "+repage", "-depth", "8",
                          "rgb:-"], capture_output=True, check=True).stdout
    xs, ys = [], []
    for i in range(0, len(out), 3):
        if out[i + 1] > 200 and out[i] < 80 and out[i + 2] < 80:
            xs.append((i // 3) % w)
            ys.append((i // 3) // w)
    return (x0 + sum(xs) / len(xs), y0 + sum(ys) / len(ys)) if len(xs) >= 10 else None


def main(probe_path, fixtures, output):
    chart = os.path.join(os.environ.get("HELMORA_FIXTURES") or fixtures, "charts", "noaa", CHART)
    if not os.path.exists(chart):
        print("SKIPPED: %s is not in the fixtures" % chart)
        return
    os.makedirs(output, exist_ok=True)
    with XSession() as x:
        probe = x.start_program([probe_path, chart], name="Helmora", interactive=True)
        probe.expect("ready", what="the probe to start")

        def ask(command, answer=None):
            probe.send(command)
            found = None
            while True:
                line = probe.expect(lambda l: True, what=command)
                if answer and line.startswith(answer):
                    found = line
                if line == "ok " + command:
                    return found

        def where():
            return [int(v) for v in ask("where", "where ").split()[1:]]

        def mouse(*args):
            x.tool("xdotool", *[str(a) for a in args])

        vx, vy, w, h, ox, oy, zoom = where()[:7]
        check(zoom == 1, "zoom %d" % zoom)
        # The boat at the image pixel under the view's centre (a pixel's centre: +0.5).
        cx, cy = w // 2, h // 2
        lon, lat = gdal(chart, (ox + cx + 0.5, oy + cy + 0.5))
        ask("boat %.10f %.10f" % (lat, -lon))
        mouse("sleep", "0.5")
        start = os.path.join(output, "probe-start.png")
        x.tool("import", "-window", "root", start)
        grab = (vx + cx, vy + cy)
        check(green_centre(start, (grab[0] - 30, grab[1] - 30, 60, 60)), "no boat at the window's centre")

        # Locked: the first drag asks; Alt+Y unlocks.
        mouse("mousemove", "--sync", grab[0], grab[1])
        mouse("sleep", "0.2")
        mouse("mousedown", "1")
        mouse("sleep", "0.2")
        mouse("mousemove", "--sync", grab[0] + 15, grab[1] + 10)
        box = x.tool("xdotool", "search", "--sync", "--onlyvisible", "--name", "^Object Locked$").split()[0]
        mouse("mouseup", "1")
        x.tool("xdotool", "windowactivate", "--sync", box, check=False)
        mouse("sleep", "0.3")
        x.keys("alt+y")
        mouse("sleep", "0.5")

        dx, dy = 120, -70
        mouse("mousemove", "--sync", grab[0], grab[1])
        mouse("sleep", "0.2")
        mouse("mousedown", "1")
        for i in range(1, 9):
            mouse("mousemove", "--sync", grab[0] + dx * i // 8, grab[1] + dy * i // 8)
            mouse("sleep", "0.05")
        mouse("mouseup", "1")
        mouse("sleep", "0.5")
        dragged = os.path.join(output, "probe-dragged.png")
        x.tool("import", "-window", "root", dragged)
        check(green_centre(dragged, (grab[0] + dx - 30, grab[1] + dy - 30, 60, 60)),
              "no boat colour at the release point")
        saved = ask("save", "saved ")
        check(saved, "the save failed")
        # The program keeps its database open (and locked) while it runs: read as it was saved.
        db = sqlite3.connect("file:%s?mode=ro&immutable=1" % saved.split(" ", 1)[1], uri=True)
        rows = db.execute("SELECT p.latitude, p.longitude FROM object o JOIN positioned p ON p.id = o.id "
                          "WHERE o.class LIKE '%Boat%'").fetchall()
        db.close()
        check(len(rows) == 1, "one boat saved: %s" % rows)
        px, py = gdal(chart, (-rows[0][1], rows[0][0]), inverse=True)
        moved = (px - (ox + cx + 0.5), py - (oy + cy + 0.5))
        check(abs(moved[0] - dx) <= 1.5 and abs(moved[1] - dy) <= 1.5,
              "the saved boat moved by (%.2f, %.2f) image pixels, not (%d, %d)" % (moved[0], moved[1], dx, dy))

        # Pan pressed in the east sector.
        ask("command 32796")
        east = (vx + w - 40, vy + h // 2)
        mouse("mousemove", "--sync", east[0] - 5, east[1])
        mouse("mousemove", "--sync", east[0], east[1])
        mouse("sleep", "0.2")
        before = where()
        mouse("mousedown", "1", "sleep", "0.1", "mouseup", "1")
        mouse("sleep", "0.5")
        a = os.path.join(output, "probe-pan-a.png")
        x.tool("import", "-window", "root", a)
        mouse("sleep", "0.5")
        b = os.path.join(output, "probe-pan-b.png")
        x.tool("import", "-window", "root", b)
        after = where()
        step = max(w // 6, 50)
        shift = after[4] - before[4]
        check(shift > 0 and shift % step == 0, "the origin moved east by %d, not a multiple of %d" % (shift, step))
        check(after[5] == before[5], "the origin moved north or south: %d -> %d" % (before[5], after[5]))
        same = subprocess.run(["compare", "-metric", "AE", a, b, "null:"], capture_output=True, text=True)
        check(same.stderr.split()[0] == "0", "the window still moves after the release")
        probe.send("quit")
        probe.process.wait(timeout=20)
        check(probe.process.returncode == 0, "the probe ended with %s" % probe.process.returncode)
    print("view probe: boat asked once, dragged by (%d, %d) on %s; Pan moved the origin east by %d" %
          (dx, dy, CHART, shift))


if __name__ == "__main__":
    run_test(main, sys.argv[1], sys.argv[2], sys.argv[3])
