#!/usr/bin/python3
"""The object dialogs at the user's level, under Xvfb and openbox, from the main frame with
no chart window: Tools > Locate... (Alt+T, L) opens "Locate"; "&Lat/Lon" (Alt+L), a
latitude with a wrong hemisphere letter and Tab give exactly one "Invalid Format" box;
Return (OK) puts the focus back into the latitude, which is corrected; Tab, a longitude and
Alt+G (Go To) hand the typed position to the search for a chart window and close the
dialog. View > Routes... (Alt+V, R) opens "Select"; None, then OK, hides both routes and
their marks.

Usage: e2e_objects.py PROBE [SCREENSHOT_DIR]  (the objects_probe program)
"""
import os
import shutil
import sys

from xsession import Failure, XSession, run_test


def check(condition, message):
    if not condition:
        raise Failure(message)


def visible_windows(x, name):
    out = x.tool("xdotool", "search", "--onlyvisible", "--name", name, check=False)
    return out.split()


def wait_windows(x, name, count, seconds=5.0):
    for _ in range(int(seconds * 10)):
        found = visible_windows(x, name)
        if len(found) == count:
            return found
        x.tool("xdotool", "sleep", "0.1")
    raise Failure("%d windows named %s, not %d" % (len(visible_windows(x, name)), name, count))


def shoot(x, window, path):
    x.tool("import", "-window", window, path)


def main(probe_path, shots):
    with XSession() as x:
        probe = x.start_program([probe_path], name="^Helmora$", interactive=True)
        probe.expect("ready", what="the probe to start")
        x.tool("xdotool", "windowactivate", "--sync", probe.window)

        x.keys("alt+t")
        x.tool("xdotool", "sleep", "0.3")
        x.keys("l")
        locate = wait_windows(x, "^Locate$", 1)[0]
        x.tool("xdotool", "sleep", "0.5")
        shoot(x, locate, os.path.join(shots, "locate.png"))

        x.keys("alt+l")  # the Lat/Lon radio
        x.tool("xdotool", "sleep", "0.2")
        x.keys("alt+a")  # into the latitude
        x.tool("xdotool", "sleep", "0.2")
        x.tool("xdotool", "type", "--delay", "20", "47 30.000 X")
        shoot(x, locate, os.path.join(shots, "locate-typed.png"))
        x.keys("Tab")
        box = wait_windows(x, "^Invalid Format$", 1)
        x.tool("xdotool", "sleep", "0.5")
        check(len(visible_windows(x, "^Invalid Format$")) == 1, "more than one Invalid Format box")
        shoot(x, box[0], os.path.join(shots, "invalid-format.png"))
        x.keys("Return")  # OK: back into the latitude
        wait_windows(x, "^Invalid Format$", 0)

        x.keys("ctrl+a")
        x.tool("xdotool", "type", "--delay", "20", "47 30.000 N")
        x.keys("Tab")
        x.tool("xdotool", "sleep", "0.3")
        check(not visible_windows(x, "^Invalid Format$"), "a box for a good latitude")
        x.tool("xdotool", "type", "--delay", "20", "122 15.000 W")
        x.keys("alt+g")
        line = probe.expect("search ", what="Go To to search for a chart")
        _, lat, lon = line.split()
        check(abs(float(lat) - 47.5) < 1e-9 and abs(float(lon) - 122.25) < 1e-9, "searched at %s %s" % (lat, lon))
        wait_windows(x, "^Locate$", 0)

        x.tool("xdotool", "windowactivate", "--sync", probe.window)
        x.keys("alt+v")
        x.tool("xdotool", "sleep", "0.3")
        x.keys("r")
        select = wait_windows(x, "^Select$", 1)[0]
        x.tool("xdotool", "sleep", "0.5")
        shoot(x, select, os.path.join(shots, "select-routes.png"))
        x.keys("alt+n")  # None
        x.tool("xdotool", "sleep", "0.2")
        x.keys("Return")  # OK
        wait_windows(x, "^Select$", 0)

        probe.send("visibility")
        shown = {}
        while True:
            line = probe.expect(lambda l: l.startswith("visible ") or l == "ok visibility")
            if line == "ok visibility":
                break
            words = line.split()
            shown[" ".join(words[1:-1])] = words[-1]
        # The routes and their points hidden (points may be renamed by their routes), the
        # marks of no route and the annotation left as they were.
        alone = ("Bell 3", "anchorage", "Wreck", "Fuel dock")
        check(shown.get("Harbour") == "0" and shown.get("Bay") == "0", "routes still visible: %s" % shown)
        for name, on in shown.items():
            check(on == ("1" if name in alone else "0"), "%s: %s" % (name, shown))
        check(len(shown) == 9, "objects: %s" % shown)
        probe.send("quit")
    print("ok")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    out = sys.argv[2] if len(sys.argv) > 2 else None
    work = out or os.path.join(os.environ.get("TMPDIR", "/tmp"), "helmora-e2e-objects")
    os.makedirs(work, exist_ok=True)
    run_test(main, sys.argv[1], work)
