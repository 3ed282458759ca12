#!/usr/bin/python3
"""The boat sailing off its chart, under a real X server: the chart_view_probe holds a window
on the synthetic chart WEST with EAST, its neighbour to the east, installed beside it; the
boat placed on WEST, then moved to the middle of EAST (as a fix moves it), makes EAST's new
window the current one without a question, centred on the boat: the main window's title
names EAST after "Helmora - ", and the screenshot shows the boat's symbol (black centre, green hull) at the
pixel the probe reports. The positions come from GDAL's reading of the two files.

Usage: e2e_boat_leaves_chart.py PROBE OUTPUT_DIR
"""
import os
import re
import subprocess
import sys
import tempfile
import time

from xsession import Failure, XSession

BOAT_GREEN = (0, 255, 48)


def check(condition, message):
    if not condition:
        raise Failure(message)


def position(chart, x, y):
    """Our latitude and longitude (west positive) of a raster pixel, by gdaltransform."""
    out = subprocess.run(["gdaltransform", "-t_srs", "EPSG:4326", chart], input="%d %d\n" % (x, y),
                         capture_output=True, text=True, check=True).stdout.split()
    lon_east, lat = float(out[0]), float(out[1])
    return lat, -lon_east


def main_window_name(x):
    out = x.tool("xdotool", "search", "--onlyvisible", "--name", "^Helmora", check=False)
    for window in out.split():
        name = x.tool("xprop", "-id", window, "WM_NAME", check=False)
        match = re.search(r'= "(.*)"', name)
        if match:
            return match.group(1)
    return None


def wait_for_title(x, prefix, seconds=10):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        name = main_window_name(x)
        if name and name.startswith(prefix):
            return name
        time.sleep(0.2)
    raise Failure("the main window is named %r, not %s..." % (main_window_name(x), prefix))


def pixels(shot, left, top, w, h):
    out = subprocess.run(["convert", shot, "-crop", "%dx%d+%d+%d" % (w, h, left, top), "+repage", "-depth", "8",
                          "rgb:-"], capture_output=True, check=True).stdout
    return [tuple(out[i:i + 3]) for i in range(0, len(out), 3)]


def main(probe_path, output):
    os.makedirs(output, exist_ok=True)
    with XSession() as x, tempfile.TemporaryDirectory() as tmp:
        subprocess.run([probe_path, "--write-synthetic", tmp], check=True)
        west, east = os.path.join(tmp, "WEST.KAP"), os.path.join(tmp, "EAST.KAP")
        on_west, on_east = position(west, 300, 250), position(east, 300, 250)
        probe = x.start_program([probe_path, west, east], name="^Helmora", interactive=True)
        probe.expect("ready", what="the probe to start")
        wait_for_title(x, "Helmora - WEST - ")

        def ask(command, answer=None):
            probe.send(command)
            line = probe.expect(lambda l: (answer and l.startswith(answer)) or l == "ok " + command, what=command)
            if answer and line.startswith(answer):
                probe.expect("ok " + command)
                return [int(v) for v in line.split()[1:]]
            return None

        ask("boat %.9f %.9f" % on_west)
        check(main_window_name(x).startswith("Helmora - WEST - "), "the boat on WEST switched the window")
        ask("boat %.9f %.9f" % on_east)
        title = wait_for_title(x, "Helmora - EAST - ")
        bx, by = ask("boatpixel", "boatpixel ")
        where = ask("where", "where ")
        vx, vy, vw, vh = where[:4]
        check(vx <= bx < vx + vw and vy <= by < vy + vh, "the boat %s outside the view %s" % ((bx, by), where[:4]))
        # The new window was centred on the boat at the size it shows.
        check(abs(bx - (vx + vw // 2)) <= 1 and abs(by - (vy + vh // 2)) <= 1,
              "the boat %s is not at the window's centre %s" % ((bx, by), (vx + vw // 2, vy + vh // 2)))
        x.tool("xdotool", "mousemove", "--sync", "1", "1")
        x.tool("xdotool", "sleep", "0.5")
        shot = os.path.join(output, "boat-on-east.png")
        x.tool("import", "-window", "root", shot)
        centre = pixels(shot, bx, by, 2, 2)
        check(all(p == (0, 0, 0) for p in centre), "the boat's centre at %d %d is %s" % (bx, by, centre))
        around = pixels(shot, bx - 12, by - 12, 25, 25)
        green = sum(1 for p in around if p == BOAT_GREEN)
        check(green >= 20, "%d green hull pixels around %d %d" % (green, bx, by))
        ask("quit")
        probe.process.wait(timeout=10)
    print("boat_leaves_chart: %r current after the boat left WEST; the boat at %d %d with %d hull pixels; "
          "screenshot in %s" % (title, bx, by, green, output))


if __name__ == "__main__":
    try:
        main(sys.argv[1], sys.argv[2])
    except Failure as failure:
        print("FAILED:", failure, file=sys.stderr)
        sys.exit(1)
