#!/usr/bin/python3
"""The boat sailing off its chart, under a real X server: the chart_view_probe holds a window
on the synthetic chart WEST with EAST, its neighbour to the east, installed beside it; the
boat placed on WEST, then moved to the middle of EAST (as a fix moves it), makes EAST's new
window the current one without a question, centred on the boat: the main window's title
names EAST after "Helmora - ", and the screenshot shows the boat's symbol (black centre, green hull) at the
pixel the probe reports. The positions come from GDAL's reading of the two files.

A route is being drawn in WEST when the boat leaves (the Route tool, two clicks): EAST's
window takes it over with its rubber band and the mouse capture, and WEST holds nothing of it
(the Pointer tool, no construction); the band's range/bearing text shows in blue below the
pointer in EAST; a click and a double click there finish the route with four marks, and a
click back in WEST adds nothing to it.

Usage: e2e_boat_leaves_chart.py PROBE OUTPUT_DIR
"""
import os
import re
import subprocess
import sys
import tempfile
import time

from xsession import Failure, XSession, run_test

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

        def listing(command, prefix):
            """The lines a listing command prints, split into words."""
            probe.send(command)
            lines = []
            while True:
                line = probe.expect(lambda l: l.startswith(prefix) or l == "ok " + command, what=command)
                if line == "ok " + command:
                    return lines
                lines.append(line.split())

        def views():
            return {v[1]: v[2:] for v in listing("views", "view ")}

        def click(px, py, repeat=1):
            x.tool("xdotool", "mousemove", "--sync", str(px), str(py))
            x.tool("xdotool", "click", "--repeat", str(repeat), "--delay", "80", "1")
            x.tool("xdotool", "sleep", "0.3")

        def route_marks():
            return [len(w[5].split(",")) if w[5] != "-" else 0 for w in listing("objects", "object ")
                    if w[2] == "CNavRoute"]

        ask("setting PromptForNameOfNewObject F")
        ask("boat %.9f %.9f" % on_west)
        check(main_window_name(x).startswith("Helmora - WEST - "), "the boat on WEST switched the window")
        # A route under construction in WEST: the Route tool and two clicks.
        wx, wy, ww, wh = ask("where", "where ")[:4]
        ask("command 32783")
        click(wx + ww // 3, wy + wh // 3)
        click(wx + ww // 2, wy + wh // 2 + 30)
        # The pointer stays inside: the window the switch opens scrolls from where it is.
        x.tool("xdotool", "mousemove", "--sync", str(wx + ww // 2), str(wy + wh // 2))
        before = views()
        check(before["WEST"][0] == "3" and before["WEST"][1] != "-" and before["WEST"][2] == "1",
              "WEST is not drawing a route: %s" % before)
        route = before["WEST"][1]

        ask("boat %.9f %.9f" % on_east)
        title = wait_for_title(x, "Helmora - EAST - ")
        after = views()
        check(after.get("EAST", [None])[:4] == ["3", route, "1", "1"],
              "EAST did not take the route, its band and the capture: %s" % after)
        check(after["WEST"][:4] == ["1", "-", "0", "0"], "WEST still holds part of the route: %s" % after)
        bx, by = ask("boatpixel", "boatpixel ")
        where = ask("where", "where ")
        vx, vy, vw, vh = where[:4]
        check(vx <= bx < vx + vw and vy <= by < vy + vh, "the boat %s outside the view %s" % ((bx, by), where[:4]))
        # The new window was centred on the boat at the size it shows.
        check(abs(bx - (vx + vw // 2)) <= 1 and abs(by - (vy + vh // 2)) <= 1,
              "the boat %s is not at the window's centre %s" % ((bx, by), (vx + vw // 2, vy + vh // 2)))
        # The pointer inside EAST, clear of the boat (outside, the band would scroll the window).
        px, py = vx + vw // 4, vy + vh // 4
        x.tool("xdotool", "mousemove", "--sync", str(px), str(py))
        x.tool("xdotool", "sleep", "0.5")
        shot = os.path.join(output, "boat-on-east.png")
        x.tool("import", "-window", "root", shot)
        centre = pixels(shot, bx, by, 2, 2)
        check(all(p == (0, 0, 0) for p in centre), "the boat's centre at %d %d is %s" % (bx, by, centre))
        around = pixels(shot, bx - 12, by - 12, 25, 25)
        green = sum(1 for p in around if p == BOAT_GREEN)
        check(green >= 20, "%d green hull pixels around %d %d" % (green, bx, by))
        text = pixels(shot, px - 60, py + 4, 120, 22)
        blue = sum(1 for p in text if p[2] > 180 and p[0] < 80 and p[1] < 80)
        check(blue >= 10, "%d blue pixels of the band's text below the pointer at %d %d" % (blue, px, py))

        # The route goes on in EAST and ends there; WEST adds nothing to it afterwards.
        click(vx + vw // 3, vy + vh // 5)
        click(vx + vw // 2, vy + vh // 6, repeat=2)
        done = views()
        check(all(v[1] == "-" and v[2] == "0" for v in done.values()), "a window still builds the route: %s" % done)
        marks = route_marks()
        check(marks == [4], "the routes hold %s marks, not one route of 4" % marks)
        ask("activate WEST")
        wait_for_title(x, "Helmora - WEST - ")
        click(wx + ww // 3, wy + wh // 2)
        check(route_marks() == [4], "a click in WEST changed the route")
        shot_west = os.path.join(output, "west-after.png")
        x.tool("import", "-window", "root", shot_west)
        ask("quit")
        probe.process.wait(timeout=10)
    print("boat_leaves_chart: %r current after the boat left WEST; the boat at %d %d with %d hull pixels; "
          "the route drawn in WEST went on in EAST (%d blue text pixels) and ended with 4 marks; "
          "screenshots in %s" % (title, bx, by, green, blue, output))


if __name__ == "__main__":
    run_test(main, sys.argv[1], sys.argv[2])
