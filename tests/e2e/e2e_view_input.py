#!/usr/bin/python3
"""The chart window's mouse and tools in the real HELMORA, under Xvfb and openbox with a
fresh HOME, on the plotting grid that the first start opens at the boat's position.

The screen's scale comes from the grid itself: its lines every 0.1 minute, found in a
screenshot. Positions are read back from the navigation database (navobj.mdb) that the
program writes when it ends, with Debian's python3 and its sqlite3 module (longitudes
west-positive).

  input: a first run saves the boat where it starts. A second run drags the boat: "Object
         Locked" asks, Alt+Y unlocks it, a second drag by (dx, dy) moves it; the boat's
         colour shows at the release point and the saved position moved by (dx, dy) pixels
         within 1.5. Then the Pan tool from the toolbar, held in the east sector: the grid
         lines move west by a multiple of the scroll step and not north or south, and two
         screenshots 0.5 s after the release are equal.
  tools: the Route tool from the toolbar, three clicks and a double click, Enter Name
         answered with Return: one route of four marks whose saved positions differ as the
         clicks did, within 1.5 pixels. A Mark placed with the Mark tool and dragged by
         (dx, dy) is saved there. During a second route the pointer outside the window,
         button up, scrolls it; a click on the toolbar's Mark button finishes the route
         (every clicked mark kept) and the next click makes a mark named "Mark".
  commands: a route of four marks drawn with the Route tool; a right click on its second
         leg and Split chosen with the menu's key (S): two routes, the second named
         "2nd Part of - " and the first's name, with the marks of clicks 1-2 and 3-4. A mark
         placed with the Mark tool, a right click on it, Delete (D), the "Deletion
         Confirmation" answered Yes (Alt+Y): after Alt+F4 navobj.mdb no longer holds it.

  closing: the Route tool, one click (in a second run three), then Close Chart (Ctrl+F4) while
         the rubber band is drawn: the window closes without a name prompt, and after Alt+F4
         navobj.mdb holds no route and no mark (a route of the three marks).

Usage: e2e_view_input.py HELMORA RESOURCE_DIR OUTPUT_DIR (input|tools|commands|closing)
"""
import os
import re
import sqlite3
import subprocess
import sys
import time

from xsession import Failure, XSession, run_test
import e2e_helmora as h

MINUTE = 1.0 / 60.0
GRID_STEP_DEG = 0.1 * MINUTE  # the grid's lines at this zoom
# (strip, picture index) of the toolbar buttons used.
ROUTE_BUTTON = ("234.png", 1)
MARK_BUTTON = ("234.png", 2)
POINTER_BUTTON = ("235.png", 0)
PAN_BUTTON = ("235.png", 1)
BOAT_GREEN = (0, 255, 0)


def check(condition, message):
    if not condition:
        raise Failure(message)


def shot(x, path):
    x.tool("import", "-window", "root", path)
    return path


def row_of(path, y, x0, x1):
    out = subprocess.run(["convert", path, "-crop", "%dx1+%d+%d" % (x1 - x0, x0, y), "+repage", "-depth", "8",
                          "rgb:-"], capture_output=True, check=True).stdout
    return [tuple(out[i:i + 3]) for i in range(0, len(out), 3)]


def column_of(path, x, y0, y1):
    out = subprocess.run(["convert", path, "-crop", "1x%d+%d+%d" % (y1 - y0, x, y0), "+repage", "-depth", "8",
                          "rgb:-"], capture_output=True, check=True).stdout
    return [tuple(out[i:i + 3]) for i in range(0, len(out), 3)]


def dark_runs(pixels, offset):
    """The centres of the short runs of black pixels (the grid's lines crossing)."""
    found, start = [], None
    for i, p in enumerate(pixels + [(255, 255, 255)]):
        dark = max(p) < 60
        if dark and start is None:
            start = i
        elif not dark and start is not None:
            if i - start <= 4:
                found.append(offset + (start + i - 1) / 2.0)
            start = None
    return found


class Screen:
    """Where the chart window's client area is, and the grid's lines in it."""

    def __init__(self, x, main, path):
        gx, gy, gw, gh = h.geometry(x, main)
        self.path = path
        self.x, self.y = x, None
        # The view: below the toolbars, left of the console's panes; the grid's white.
        self.top = gy + 70
        self.left = gx
        # The last of the grid's white on a row between its lines.
        rights = []
        for y in (gy + 200, gy + gh // 2 + 60, gy + gh - 100):
            row = row_of(path, y, gx, gx + gw)
            rights.append(max([gx + i for i, p in enumerate(row) if min(p) >= 250] or [gx]))
        self.right = sorted(rights)[1]
        self.bottom = gy + gh - 4
        self.update(path)

    def update(self, path):
        # Rows clear of the vertical lines' labels and columns clear of the horizontal
        # lines' labels; the one crossing most lines wins (one may run along a line).
        rows = [(self.top + self.bottom) // 2 + d for d in (120, 170, -170)]
        self.vertical = max((dark_runs(row_of(path, y, self.left + 150, self.right - 150), self.left + 150)
                             for y in rows), key=len)
        columns = [(self.left + self.right) // 2 + d for d in (60, 110, -110)]
        self.horizontal = max((dark_runs(column_of(path, c, self.top + 5, self.bottom - 2), self.top + 5)
                               for c in columns), key=len)
        check(len(self.vertical) >= 2 and len(self.horizontal) >= 1,
              "grid lines not found: %s %s" % (self.vertical, self.horizontal))
        self.px_per_lon = (self.vertical[1] - self.vertical[0]) / GRID_STEP_DEG
        # Two horizontal lines show at the start (the scale is taken from that screen).
        if len(self.horizontal) >= 2:
            self.px_per_lat = (self.horizontal[1] - self.horizontal[0]) / GRID_STEP_DEG

    def pixel_delta(self, a, b):
        """The screen offset of position a from position b ((lat, lon west-positive))."""
        return ((b[1] - a[1]) * self.px_per_lon, (b[0] - a[0]) * self.px_per_lat)


def find_button(x, res_dir, top_path, strip, index):
    colour = None
    for y in range(30, 110):
        c = h.pixel(top_path, (x.size[0] // 2 + 100, y))
        if c != h.pixel(top_path, (x.size[0] // 2 + 100, 1)) and max(c) - min(c) < 12 and min(c) > 150:
            colour = c
            break
    check(colour, "no toolbar row found")
    needle = os.path.join(x.home, "needle-%s-%d.png" % (strip, index))
    h.picture(os.path.join(res_dir, "toolbars", strip), index, colour, needle)
    result = subprocess.run(["compare", "-metric", "AE", "-fuzz", "10%", "-dissimilarity-threshold", "1",
                             "-subimage-search", top_path, needle, "null:"], capture_output=True, text=True)
    match = re.search(r"@ (\d+),(\d+)", result.stderr)
    check(match, "the button %s/%d is not in the toolbars: %s" % (strip, index, result.stderr.strip()))
    return int(match.group(1)) + 8, int(match.group(2)) + 7


def green_centre(path, box):
    """The centre of the boat's green pixels in the box (x, y, w, h), or None."""
    out = subprocess.run(["convert", path, "-crop", "%dx%d+%d+%d" % (box[2], box[3], box[0], box[1]), "+repage",
                          "-depth", "8", "rgb:-"],
                         capture_output=True, check=True).stdout
    xs, ys = [], []
    w = box[2]
    for i in range(0, len(out), 3):
        r, g, b = out[i], out[i + 1], out[i + 2]
        if g > 200 and r < 80 and b < 80:
            n = i // 3
            xs.append(n % w)
            ys.append(n // w)
    if len(xs) < 10:
        return None
    return box[0] + sum(xs) / len(xs), box[1] + sum(ys) / len(ys)


def mouse(x, *args):
    x.tool("xdotool", *[str(a) for a in args])


def move(x, at):
    mouse(x, "mousemove", "--sync", int(at[0]), int(at[1]))
    mouse(x, "sleep", "0.15")


def click(x, at, repeat=1):
    move(x, at)
    if repeat == 1:
        mouse(x, "click", "1")
    else:
        mouse(x, "click", "--repeat", repeat, "--delay", "80", "1")
    mouse(x, "sleep", "0.4")


def drag(x, start, end, steps=8):
    move(x, start)
    mouse(x, "mousedown", "1")
    mouse(x, "sleep", "0.2")
    for i in range(1, steps + 1):
        mouse(x, "mousemove", "--sync", int(start[0] + (end[0] - start[0]) * i / steps),
              int(start[1] + (end[1] - start[1]) * i / steps))
        mouse(x, "sleep", "0.05")
    mouse(x, "sleep", "0.2")
    mouse(x, "mouseup", "1")
    mouse(x, "sleep", "0.5")


def named(x, title):
    out = x.tool("xdotool", "search", "--onlyvisible", "--name", "^%s$" % re.escape(title), check=False)
    return out.split()[0] if out.split() else None


def start(x, helmora, later=False):
    """A run of the program; a later run gets the grid's window back from the state file,
    without the Open Chart dialog."""
    app = x.start_program([helmora])
    main = h.wait_for("the main window", lambda: h.main_window(x), 60)
    h.close_tips(x, open_chart=not later)
    h.wait_for("the grid's window", lambda: h.window_name(x, main) == h.GRID_TITLE, 10)
    h.wait_for("the main window maximised", lambda: h.maximised(x, main), 10)
    mouse(x, "sleep", "1.5")
    return app, main


def database(x):
    paths = [os.path.join(d, "navobj.mdb") for d, _, files in os.walk(x.home) if "navobj.mdb" in files]
    check(paths, "no navobj.mdb under the HOME")
    db = sqlite3.connect(paths[0])
    rows = db.execute("SELECT o.id, o.class, o.name, p.latitude, p.longitude FROM object o "
                      "LEFT JOIN positioned p ON p.id = o.id ORDER BY o.seq").fetchall()
    members = db.execute("SELECT collection, seq, mark FROM member ORDER BY collection, seq").fetchall()
    db.close()
    objects = {r[0]: {"class": r[1], "name": r[2], "position": (r[3], r[4])} for r in rows}
    collections = {}
    for c, _, m in members:
        collections.setdefault(c, []).append(m)
    return objects, collections


def boat_position(objects):
    boats = [o for o in objects.values() if "Boat" in o["class"]]
    check(len(boats) == 1, "one boat saved: %s" % boats)
    return boats[0]["position"]


def near(delta, expected, what):
    check(abs(delta[0] - expected[0]) <= 1.5 and abs(delta[1] - expected[1]) <= 1.5,
          "%s moved by (%.2f, %.2f) pixels, not (%d, %d)" % (what, delta[0], delta[1], expected[0], expected[1]))


def input_case(helmora, res_dir, output):
    with XSession() as x:
        # First run: where the boat starts.
        app, main = start(x, helmora)
        h.end_run(x, app, main)
        p0 = boat_position(database(x)[0])

        app, main = start(x, helmora, later=True)
        first = shot(x, os.path.join(output, "input-start.png"))
        screen = Screen(x, main, first)
        cx, cy = (screen.left + screen.right) // 2, (screen.top + screen.bottom) // 2
        boat = green_centre(first, (cx - 150, cy - 150, 300, 300))
        check(boat, "the boat's green is not near the window's centre")
        grab = (int(boat[0]), int(boat[1]) + 4)
        dx, dy = 140, -90

        # The boat is locked: the first drag asks.
        move(x, grab)
        mouse(x, "mousedown", "1")
        mouse(x, "sleep", "0.2")
        mouse(x, "mousemove", "--sync", grab[0] + 20, grab[1] + 10)
        box = h.wait_for("Object Locked", lambda: named(x, "Object Locked"), 10)
        mouse(x, "mouseup", "1")
        shot(x, os.path.join(output, "input-locked.png"))
        h.activate(x, box)
        h.key(x, "alt+y")
        h.wait_for("Object Locked to close", lambda: not named(x, "Object Locked"), 10)
        mouse(x, "sleep", "0.5")
        after_box = shot(x, os.path.join(output, "input-after-box.png"))
        still = green_centre(after_box, (cx - 150, cy - 150, 300, 300))
        check(still and abs(still[0] - boat[0]) < 1 and abs(still[1] - boat[1]) < 1,
              "the boat moved with the locked drag: %s -> %s" % (boat, still))

        drag(x, grab, (grab[0] + dx, grab[1] + dy))
        moved = shot(x, os.path.join(output, "input-dragged.png"))
        there = green_centre(moved, (grab[0] + dx - 40, grab[1] + dy - 40, 80, 80))
        check(there, "no boat colour at the release point")
        near((there[0] - boat[0], there[1] - boat[1]), (dx, dy), "the boat's picture")

        # Pan held in the east sector.
        top = os.path.join(x.home, "top.png")
        subprocess.run(["convert", moved, "-crop", "%dx120+0+0" % x.size[0], "+repage", top], check=True)
        pan = find_button(x, res_dir, top, *PAN_BUTTON)
        click(x, pan)
        before_path = shot(x, os.path.join(output, "input-pan-before.png"))
        before = Screen(x, main, before_path)
        boat_before = green_centre(before_path, (screen.left, screen.top, screen.right - screen.left,
                                                 screen.bottom - screen.top))
        check(boat_before, "the boat is not in the window before the Pan")
        east = (screen.right - 40, cy)
        move(x, (east[0] - 5, east[1]))
        move(x, east)
        # A short press: a few of the 10 ms scroll steps, so that the boat stays in sight. The
        # view steps on its timer while the button is down; a loaded machine may hand the
        # program the press and the release together, before the first step, and the view
        # rightly stays where it is: then the press is made again.
        for attempt in range(5):
            mouse(x, "mousedown", "1", "sleep", "0.025", "mouseup", "1")
            mouse(x, "sleep", "0.5")
            pan_a = shot(x, os.path.join(output, "input-pan-a.png"))
            now = green_centre(pan_a, (screen.left, screen.top, screen.right - screen.left, screen.bottom - screen.top))
            if not now or now[0] != boat_before[0]:
                break
        mouse(x, "sleep", "0.5")
        pan_b = shot(x, os.path.join(output, "input-pan-b.png"))
        after = Screen(x, main, pan_a)
        check(subprocess.run(["compare", "-metric", "AE", pan_a, pan_b, "null:"], capture_output=True,
                             text=True).stderr.split()[0] == "0", "the window still moves after the release")
        boat_after = green_centre(pan_a, (screen.left, screen.top, screen.right - screen.left,
                                          screen.bottom - screen.top))
        check(boat_after, "the boat left the window during the Pan")
        step = max((screen.right - screen.left) // 6, 50)
        shift = boat_before[0] - boat_after[0]
        check(shift > 0 and abs(shift / step - round(shift / step)) * step < 1.0,
              "the boat moved west by %.1f, not a multiple of the step %d" % (shift, step))
        check(abs(boat_after[1] - boat_before[1]) < 0.5 and before.horizontal == after.horizontal,
              "the Pan moved the chart north or south")

        h.end_run(x, app, main)
        p2 = boat_position(database(x)[0])
        near(screen.pixel_delta(p2, p0), (dx, dy), "the saved boat")
    print("input: locked boat asked once, unlocked, dragged by (%d, %d); Pan scrolled east by %d; screenshots in %s"
          % (dx, dy, shift, output))


def tools_case(helmora, res_dir, output):
    with XSession() as x:
        app, main = start(x, helmora)
        first = shot(x, os.path.join(output, "tools-start.png"))
        screen = Screen(x, main, first)
        top = os.path.join(x.home, "top.png")
        subprocess.run(["convert", first, "-crop", "%dx120+0+0" % x.size[0], "+repage", top], check=True)
        route_button = find_button(x, res_dir, top, *ROUTE_BUTTON)
        mark_button = find_button(x, res_dir, top, *MARK_BUTTON)
        cx, cy = (screen.left + screen.right) // 2, (screen.top + screen.bottom) // 2

        # A route of four marks, away from the boat.
        clicks = [(cx - 300, cy - 250), (cx - 100, cy - 300), (cx + 50, cy - 180), (cx + 250, cy - 260)]
        click(x, route_button)
        for at in clicks[:-1]:
            click(x, at)
        click(x, clicks[-1], repeat=2)
        name = h.wait_for("Enter Name", lambda: named(x, "Enter Name") or h.named(x, "Enter Name"), 10)
        shot(x, os.path.join(output, "tools-enter-name.png"))
        h.activate(x, name)
        h.key(x, "Return")
        h.wait_for("Enter Name to close", lambda: not named(x, "Enter Name"), 10)
        shot(x, os.path.join(output, "tools-route.png"))

        # A mark, dragged.
        click(x, mark_button)
        mark_at = (cx - 200, cy + 200)
        click(x, mark_at)
        mdx, mdy = 90, 60
        drag(x, mark_at, (mark_at[0] + mdx, mark_at[1] + mdy))
        shot(x, os.path.join(output, "tools-mark.png"))

        # A second route: with the pointer off the window, button up, the window scrolls.
        click(x, route_button)
        second = [(cx - 250, cy + 50), (cx - 150, cy + 120)]
        for at in second:
            click(x, at)
        move(x, (screen.right - 30, cy + 100))
        move(x, (screen.right + 20, cy + 100))  # the console's column
        mouse(x, "sleep", "0.4")
        move(x, (screen.right - 30, cy + 120))
        scrolled = Screen(x, main, shot(x, os.path.join(output, "tools-scrolled.png")))
        check(scrolled.vertical[0] != screen.vertical[0] or scrolled.vertical[1] != screen.vertical[1],
              "the window did not scroll: %s" % scrolled.vertical)
        third = (screen.right - 60, cy + 140)
        click(x, third)
        # The toolbar's Mark button: the route ends, the Mark tool comes with one press.
        click(x, mark_button)
        h.wait_for("Enter Name", lambda: named(x, "Enter Name"), 10)
        h.key(x, "Return")
        h.wait_for("Enter Name to close", lambda: not named(x, "Enter Name"), 10)
        last_mark = (cx, cy + 300)
        click(x, last_mark)
        shot(x, os.path.join(output, "tools-end.png"))
        h.end_run(x, app, main)

        objects, collections = database(x)
        routes = [(cid, marks) for cid, marks in collections.items() if objects[cid]["class"] == "CNavRoute"]
        check(len(routes) == 2, "two routes saved: %s" % routes)
        first_route, second_route = sorted(routes)
        positions = [objects[m]["position"] for m in first_route[1]]
        check(len(positions) == 4, "the first route holds %d marks" % len(positions))
        for i in range(1, 4):
            near(screen.pixel_delta(positions[i], positions[0]),
                 (clicks[i][0] - clicks[0][0], clicks[i][1] - clicks[0][1]), "route mark %d" % i)
        check(len(second_route[1]) == 3, "the second route holds %d marks" % len(second_route[1]))
        marks = [o for o in objects.values() if o["class"] == "CNavMark" and o["name"] == "Mark"]
        check(len(marks) == 2, "two marks named Mark: %s" % marks)
        dragged = marks[0]["position"]
        near(screen.pixel_delta(dragged, positions[0]),
             (mark_at[0] + mdx - clicks[0][0], mark_at[1] + mdy - clicks[0][1]), "the dragged mark")
    print("tools: route of four marks, a dragged mark, a scrolled route finished by the Mark button; "
          "screenshots in", output)


def right_click(x, at):
    move(x, at)
    mouse(x, "click", "3")
    mouse(x, "sleep", "0.4")


def popup_shown(x, before, path):
    """A screenshot once it differs from `before` (the context menu has opened)."""
    def differs():
        shot(x, path)
        out = subprocess.run(["compare", "-metric", "AE", before, path, "null:"], capture_output=True, text=True)
        return out.stderr.split()[0] != "0"
    return h.wait_for("the context menu", differs, 10)


def draw_route(x, route_button, clicks, output, name):
    click(x, route_button)
    for at in clicks[:-1]:
        click(x, at)
    click(x, clicks[-1], repeat=2)
    box = h.wait_for("Enter Name", lambda: named(x, "Enter Name"), 10)
    h.activate(x, box)
    h.key(x, "Return")
    h.wait_for("Enter Name to close", lambda: not named(x, "Enter Name"), 10)
    mouse(x, "sleep", "0.5")
    return shot(x, os.path.join(output, name))


def commands_case(helmora, res_dir, output):
    with XSession() as x:
        app, main = start(x, helmora)
        first = shot(x, os.path.join(output, "commands-start.png"))
        screen = Screen(x, main, first)
        top = os.path.join(x.home, "top.png")
        subprocess.run(["convert", first, "-crop", "%dx120+0+0" % x.size[0], "+repage", top], check=True)
        route_button = find_button(x, res_dir, top, *ROUTE_BUTTON)
        mark_button = find_button(x, res_dir, top, *MARK_BUTTON)
        cx, cy = (screen.left + screen.right) // 2, (screen.top + screen.bottom) // 2

        # A route of four marks, away from the boat; its second leg runs from click 1 to 2.
        clicks = [(cx - 300, cy - 250), (cx - 100, cy - 300), (cx + 50, cy - 180), (cx + 250, cy - 260)]
        drawn = draw_route(x, route_button, clicks, output, "commands-route.png")
        # Off the leg's label, a quarter along it.
        leg = (clicks[1][0] + (clicks[2][0] - clicks[1][0]) // 4, clicks[1][1] + (clicks[2][1] - clicks[1][1]) // 4)
        right_click(x, leg)
        popup_shown(x, drawn, os.path.join(output, "commands-route-menu.png"))
        h.key(x, "s")
        mouse(x, "sleep", "1")
        shot(x, os.path.join(output, "commands-split.png"))

        # A mark, deleted from its context menu with the confirmation answered Yes.
        click(x, mark_button)
        mark_at = (cx - 200, cy + 200)
        click(x, mark_at)
        move(x, (mark_at[0] + 60, mark_at[1] + 60))
        placed = shot(x, os.path.join(output, "commands-mark.png"))
        right_click(x, mark_at)
        popup_shown(x, placed, os.path.join(output, "commands-mark-menu.png"))
        h.key(x, "d")
        box = h.wait_for("Deletion Confirmation", lambda: named(x, "Deletion Confirmation"), 10)
        shot(x, os.path.join(output, "commands-confirm.png"))
        h.activate(x, box)
        h.key(x, "alt+y")
        h.wait_for("Deletion Confirmation to close", lambda: not named(x, "Deletion Confirmation"), 10)
        mouse(x, "sleep", "0.5")
        shot(x, os.path.join(output, "commands-end.png"))
        h.end_run(x, app, main)

        objects, collections = database(x)
        routes = sorted((cid, marks) for cid, marks in collections.items() if objects[cid]["class"] == "CNavRoute")
        check(len(routes) == 2, "two routes saved after the split: %s" % routes)
        (first_id, first_marks), (second_id, second_marks) = routes
        first_name, second_name = objects[first_id]["name"], objects[second_id]["name"]
        check(second_name == "2nd Part of - " + first_name,
              "the second part is named %r, the first %r" % (second_name, first_name))
        check(len(first_marks) == 2 and len(second_marks) == 2,
              "the parts hold %d and %d marks" % (len(first_marks), len(second_marks)))
        positions = [objects[m]["position"] for m in first_marks + second_marks]
        for i in range(1, 4):
            near(screen.pixel_delta(positions[i], positions[0]),
                 (clicks[i][0] - clicks[0][0], clicks[i][1] - clicks[0][1]), "split mark %d" % i)
        check(not set(first_marks) & set(second_marks), "a mark in both parts: %s %s" % (first_marks, second_marks))
        loose = [o for o in objects.values() if o["class"] == "CNavMark" and o["name"] == "Mark"]
        check(not loose, "the deleted mark is still saved: %s" % loose)
        marks = [oid for oid, o in objects.items() if o["class"] == "CNavMark"]
        check(sorted(marks) == sorted(first_marks + second_marks), "marks saved %s, in the routes %s"
              % (marks, first_marks + second_marks))
    print("commands: route of four marks split at its second leg into %r and %r; a mark deleted after the "
          "confirmation; screenshots in %s" % (first_name, second_name, output))


def closing_case(helmora, res_dir, output):
    with XSession() as x:
        for marks in (1, 3):
            app, main = start(x, helmora)
            first = shot(x, os.path.join(output, "closing-%d-start.png" % marks))
            screen = Screen(x, main, first)
            top = os.path.join(x.home, "top.png")
            subprocess.run(["convert", first, "-crop", "%dx120+0+0" % x.size[0], "+repage", top], check=True)
            route_button = find_button(x, res_dir, top, *ROUTE_BUTTON)
            cx, cy = (screen.left + screen.right) // 2, (screen.top + screen.bottom) // 2
            click(x, route_button)
            for at in [(cx - 300, cy - 250), (cx - 100, cy - 300), (cx + 50, cy - 180)][:marks]:
                click(x, at)
            move(x, (cx + 150, cy - 100))
            shot(x, os.path.join(output, "closing-%d-drawing.png" % marks))
            # Close Chart while the rubber band is drawn.
            h.key(x, "ctrl+F4")
            h.wait_for("the grid's window to close", lambda: h.window_name(x, main) == "Helmora", 10)
            shot(x, os.path.join(output, "closing-%d-closed.png" % marks))
            check(not named(x, "Enter Name"), "closing the window asked for a name")
            h.end_run(x, app, main)
            objects, collections = database(x)
            routes = [(cid, m) for cid, m in collections.items() if objects[cid]["class"] == "CNavRoute"]
            marks_saved = [o for o in objects.values() if o["class"] == "CNavMark"]
            if marks == 1:
                check(not routes and not marks_saved, "a route of one mark was saved: %s %s" % (routes, marks_saved))
            else:
                check(len(routes) == 1 and len(routes[0][1]) == 3, "routes saved: %s" % routes)
                check(len(marks_saved) == 3, "marks saved: %s" % marks_saved)
    print("closing: a route of one mark in a window closed by Ctrl+F4 is not saved, one of three marks is; "
          "screenshots in", output)


def main(helmora, res_dir, output, case):
    os.makedirs(output, exist_ok=True)
    if case == "input":
        input_case(helmora, res_dir, output)
    elif case == "commands":
        commands_case(helmora, res_dir, output)
    elif case == "closing":
        closing_case(helmora, res_dir, output)
    else:
        tools_case(helmora, res_dir, output)


if __name__ == "__main__":
    run_test(main, sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4])
