#!/usr/bin/python3
"""Locate on a real chart window, under a real X server: the chart_view_probe holds a window on
11361_2.KAP; Tools > Locate... (Alt+T, L) opens "Locate"; "&Lat/Lon" (Alt+L), a latitude with
a wrong hemisphere letter and Tab give exactly one "Invalid Format" box; Return (OK), the
latitude corrected to a position inside the chart, Tab, a longitude and Alt+G (Go To): the
chart window is centred there. The centre pixel (from the probe's origin and zoom) is
converted by gdaltransform on the KAP (GDAL's longitudes east-positive, ours west-positive)
and lies within one pixel of the typed position.

Usage: e2e_locate_chart.py PROBE FIXTURES_DIR OUTPUT_DIR
"""
import os
import subprocess
import sys

from xsession import Failure, XSession, run_test
from e2e_objects import shoot, visible_windows, wait_windows


def check(condition, message):
    if not condition:
        raise Failure(message)


def gdal(chart, inverse, a, b):
    argv = ["gdaltransform"] + (["-i"] if inverse else []) + ["-t_srs", "EPSG:4326", chart]
    out = subprocess.run(argv, input="%.9f %.9f\n" % (a, b), capture_output=True, text=True, check=True).stdout
    values = out.split()
    return float(values[0]), float(values[1])


def text_of(value, degree_digits, letters):
    """"DD MM.MMM H" of a coordinate (north or west positive)."""
    letter = letters[0] if value >= 0 else letters[1]
    value = abs(value)
    degrees = int(value)
    minutes = round((value - degrees) * 60, 3)
    if minutes >= 60:
        degrees, minutes = degrees + 1, minutes - 60
    return "%0*d %06.3f %s" % (degree_digits, degrees, minutes, letter), degrees + minutes / 60


def main(probe_path, fixtures, output):
    chart = os.path.join(os.environ.get("HELMORA_FIXTURES") or fixtures, "charts", "noaa", "11361_2.KAP")
    if not os.path.exists(chart):
        print("SKIPPED: %s is not there" % chart)
        return
    os.makedirs(output, exist_ok=True)
    with XSession() as x:
        probe = x.start_program([probe_path, chart], name="^Helmora", interactive=True)
        probe.expect("ready", what="the probe to start")

        def where():
            probe.send("where")
            line = probe.expect(lambda l: l.startswith("where "), what="where")
            probe.expect("ok where")
            return [int(v) for v in line.split()[1:]]

        rw, rh = where()[11:13]
        # A position off the window's centre, inside the chart: its text as the user types it.
        lon_east, lat = gdal(chart, False, rw * 0.62, rh * 0.38)
        lat_text, lat_typed = text_of(lat, 2, "NS")
        lon_text, lon_typed = text_of(-lon_east, 3, "WE")
        px, py = gdal(chart, True, -lon_typed, lat_typed)

        x.tool("xdotool", "windowactivate", "--sync", probe.window)
        x.keys("alt+t")
        x.tool("xdotool", "sleep", "0.3")
        x.keys("l")
        locate = wait_windows(x, "^Locate$", 1)[0]
        x.tool("xdotool", "sleep", "0.5")
        x.keys("alt+l")  # the Lat/Lon radio
        x.tool("xdotool", "sleep", "0.2")
        x.keys("alt+a")  # into the latitude
        x.tool("xdotool", "sleep", "0.2")
        x.tool("xdotool", "type", "--delay", "20", lat_text[:-1] + "X")
        x.keys("Tab")
        box = wait_windows(x, "^Invalid Format$", 1)
        x.tool("xdotool", "sleep", "0.5")
        check(len(visible_windows(x, "^Invalid Format$")) == 1, "more than one Invalid Format box")
        shoot(x, box[0], os.path.join(output, "invalid-format.png"))
        x.keys("Return")  # OK: back into the latitude
        wait_windows(x, "^Invalid Format$", 0)
        x.keys("ctrl+a")
        x.tool("xdotool", "type", "--delay", "20", lat_text)
        x.keys("Tab")
        x.tool("xdotool", "sleep", "0.3")
        check(not visible_windows(x, "^Invalid Format$"), "a box for a good latitude")
        x.tool("xdotool", "type", "--delay", "20", lon_text)
        shoot(x, locate, os.path.join(output, "locate-typed.png"))
        x.keys("alt+g")
        wait_windows(x, "^Locate$", 0)

        vx, vy, w, h, ox, oy, zoom = where()[:7]
        # The centre's chart pixel: the origin plus half the client, in the chart's zoom.
        cx, cy = ox + (w // 2) * zoom, oy + (h // 2) * zoom
        check(abs(cx - px) <= 1.0 * zoom and abs(cy - py) <= 1.0 * zoom,
              "the centre %s is not within a pixel of %s %s (GDAL's %.2f %.2f)" % ((cx, cy), lat_text, lon_text,
                                                                                   px, py))
        x.tool("xdotool", "mousemove", "--sync", "1", "1")
        x.tool("xdotool", "sleep", "0.5")
        x.tool("import", "-window", "root", os.path.join(output, "centred.png"))
        probe.send("quit")
    print("locate_chart: one Invalid Format; %s %s centred (pixel %d %d, GDAL %.2f %.2f)" % (
        lat_text, lon_text, cx, cy, px, py))


if __name__ == "__main__":
    run_test(main, sys.argv[1], sys.argv[2], sys.argv[3])
