#!/usr/bin/python3
"""HELMORA killed (SIGKILL) at random moments while a user edits, under Xvfb and openbox with
a fresh HOME, on the plotting grid that the first start opens at the boat's position.

A first run places a reference mark and ends through the menu: its saved position ties the
screen's pixels to positions (the grid's lines give the scale). Then, KILLS times: the
program starts again (it must reach its chart window, restored where it was); the user
places marks with the Mark tool and drags earlier ones, with random pauses; the program
is killed after a random pause, right after a click, or in the middle of a drag (the button
then released). After each kill, with Debian's python3 and its sqlite3 module:
  - navobj.mdb passes PRAGMA integrity_check;
  - every edit that the program had time to save is in it: one followed by QUIET seconds
    in which nothing changed and no drag ran, or made LATEST seconds before the kill
    (the program saves a few seconds after the changes stop, at the latest ten seconds
    after the first one that waits); a mark stands within 2 pixels of where it was put
    (or dragged to); edits it had no time to save may be missing and are forgotten;
  - NavState.dat holds its console block and exactly the grid's window, whole.
A last run ends through the menu: every remaining edit is saved, and no mark is saved
twice.

Usage: e2e_kill.py HELMORA RESOURCE_DIR OUTPUT_DIR [KILLS [SEED]]
"""
import os
import random
import signal
import sqlite3
import struct
import subprocess
import sys
import time

from xsession import Failure, XSession, run_test
import e2e_helmora as h
import e2e_view_input as v
from e2e_helmora_panes import close as close_by_menu  # Helmora > Exit, every key released

QUIET = 4.0     # seconds without a change after which the changes are on the disk
LATEST = 12.5   # seconds after which a change is on the disk, changes going on or not
GRID_RECORD = 227  # bytes of one plotting-grid window in NavState.dat
DRAG = (23, 17)    # pixels a dragged mark moves


def check(condition, message):
    if not condition:
        raise Failure(message)


def data_dir(x):
    return os.path.join(x.home, ".local", "share", "helmora")


def start(x, helmora):
    """A start after the first: the grid's window comes back from the state file (or, when
    none was saved yet, the Open Chart dialog opens it again). The program, its main window
    and when the tips closed."""
    app = x.start_program([helmora])
    main = h.wait_for("the main window", lambda: h.main_window(x), 90)
    h.close_tips(x)
    tips_closed = time.monotonic()
    h.wait_for("the grid's window", lambda: h.window_name(x, main) == h.GRID_TITLE, 20)
    h.wait_for("the main window maximised", lambda: h.maximised(x, main), 10)
    v.mouse(x, "sleep", "1.0")
    return app, main, tips_closed


def saved(x):
    """The marks of navobj.mdb (class CNavMark) with their positions, after the integrity check."""
    path = os.path.join(data_dir(x), "navobj.mdb")
    check(os.path.exists(path), "no navobj.mdb in %s" % data_dir(x))
    db = sqlite3.connect(path)
    try:
        integrity = db.execute("PRAGMA integrity_check").fetchall()
        check(integrity == [("ok",)], "integrity_check: %s" % integrity)
        rows = db.execute("SELECT p.latitude, p.longitude FROM object o JOIN positioned p ON p.id = o.id "
                          "WHERE o.class = 'CNavMark' ORDER BY o.seq").fetchall()
    finally:
        db.close()
    return rows


def check_state_file(x):
    """NavState.dat, when there is one: its console block, then one plotting-grid window and
    nothing after it (the decoder of the state file tests reads it)."""
    path = os.path.join(data_dir(x), "Database", "NavState.dat")
    if not os.path.exists(path):
        return "none"
    data = open(path, "rb").read()
    prefix = len(data) - 4 - GRID_RECORD
    check(prefix > 0, "NavState.dat of %d bytes holds no window" % len(data))
    (count,) = struct.unpack_from("<i", data, prefix)
    check(count == 1, "NavState.dat: %d windows where the grid's one was expected" % count)
    decoder = os.path.join(os.path.dirname(__file__), "..", "app", "view", "state", "navstate.py")
    out = subprocess.run(["/usr/bin/python3", decoder, "decode", path, str(prefix), "grid"], capture_output=True,
                         text=True)
    check(out.returncode == 0, "NavState.dat does not decode: %s" % out.stderr.strip())
    check('"rest": 0' in out.stdout and '"name": "<Grid> - Plotting Grid"' in out.stdout,
          "NavState.dat is not the grid's window alone: %s" % out.stdout[:300])
    return "%d bytes" % len(data)


class Mapping:
    """Screen pixels to positions (latitude, longitude west-positive) from one known point."""

    def __init__(self, screen, pixel, position):
        self.screen, self.pixel, self.position = screen, pixel, position

    def at(self, p):
        return (self.position[0] - (p[1] - self.pixel[1]) / self.screen.px_per_lat,
                self.position[1] - (p[0] - self.pixel[0]) / self.screen.px_per_lon)

    def distance(self, a, b):
        """Pixels between two positions."""
        dx = (b[1] - a[1]) * self.screen.px_per_lon
        dy = (b[0] - a[0]) * self.screen.px_per_lat
        return (dx * dx + dy * dy) ** 0.5


class Edit:
    """A mark the user placed, and where a drag put it later."""

    def __init__(self, pixel, t):
        self.pixel, self.placed, self.moved_to, self.moved = pixel, t, None, None

    def where(self):
        return self.moved_to or self.pixel


def due(t, changes, unsure, kill):
    """Whether a change made at t had time to be saved before the kill: at some moment after
    it (t itself, a later change, the end of a span below) QUIET seconds passed with no
    change, or LATEST seconds passed with no drag running. `unsure` holds spans (start, end)
    in which the program may change something itself or the user holds a drag."""
    if min([kill] + [a for a, _ in unsure if a >= t]) - t >= LATEST:
        return True
    starts = [c for c in changes if c >= t] + [b for _, b in unsure if t <= b < kill] + [t]
    for c in starts:
        if any(a <= c < b for a, b in unsure):
            continue
        disturbances = [d for d in changes if d > c] + [a for a, _ in unsure if a >= c] + [kill]
        if min(disturbances) - c >= QUIET:
            return True
    return False


def lattice(screen, anchor):
    """Pixels for new marks, spread over the window, clear of the boat and the anchor."""
    cx, cy = (screen.left + screen.right) // 2, (screen.top + screen.bottom) // 2
    points = []
    for row in range(18):
        for col in range(14):
            p = (screen.left + 60 + col * 80, screen.top + 40 + row * 50)
            if p[0] > screen.right - 80 or p[1] > screen.bottom - 40:
                continue
            if abs(p[0] - cx) < 110 and abs(p[1] - cy) < 90:
                continue
            if abs(p[0] - anchor[0]) < 60 and abs(p[1] - anchor[1]) < 40:
                continue
            points.append(p)
    return points


def main(helmora, res_dir, output, kills, seed):
    os.makedirs(output, exist_ok=True)
    rng = random.Random(seed)
    print("seed %d, %d kills" % (seed, kills))
    with XSession() as x:
        # The first run: the reference mark, and a clean end.
        app = x.start_program([helmora])
        main = h.wait_for("the main window", lambda: h.main_window(x), 120)
        h.close_tips(x, open_chart=True)
        h.wait_for("the grid's window", lambda: h.window_name(x, main) == h.GRID_TITLE, 20)
        h.wait_for("the main window maximised", lambda: h.maximised(x, main), 10)
        v.mouse(x, "sleep", "1.5")
        first = v.shot(x, os.path.join(output, "kill-start.png"))
        screen = v.Screen(x, main, first)
        top = os.path.join(x.home, "top.png")
        subprocess.run(["convert", first, "-crop", "%dx120+0+0" % x.size[0], "+repage", top], check=True)
        mark_button = v.find_button(x, res_dir, top, *v.MARK_BUTTON)
        cx, cy = (screen.left + screen.right) // 2, (screen.top + screen.bottom) // 2
        centre_box = (cx - 100, cy - 80, 200, 160)
        boat0 = v.green_centre(first, centre_box)
        check(boat0, "the boat's green is not at the window's centre")
        anchor = (screen.left + 60, screen.bottom - 60)
        v.click(x, mark_button)
        v.click(x, anchor)
        close_by_menu(x, app, main)
        rows = saved(x)
        check(len(rows) == 1, "the reference mark alone is saved: %s" % rows)
        mapping = Mapping(screen, anchor, rows[0])
        free = lattice(screen, anchor)
        rng.shuffle(free)
        edits = []
        lost = 0

        for kill in range(1, kills + 1):
            app, main, tips_closed = start(x, helmora)
            # The window where it was: the boat (at the window's centre, where no mark goes)
            # on the same pixel.
            boat = v.green_centre(v.shot(x, os.path.join(output, "kill-restart.png")), centre_box)
            check(boat and abs(boat[0] - boat0[0]) < 0.5 and abs(boat[1] - boat0[1]) < 0.5,
                  "kill %d: the grid's window came back elsewhere (the boat at %s, first at %s)" % (kill, boat, boat0))
            started = time.monotonic()
            # The fix watchdog's first pass, 14 s after the main timer starts (once the tips
            # have closed), sets the boat at its own position: a change too, some time in
            # this span.
            unsure = [(tips_closed + 13.0, tips_closed + 18.0)]
            changes = []

            def place():
                """A new mark with the Mark tool, at a free pixel."""
                check(free, "no room left for another mark")
                p = free.pop()
                v.click(x, mark_button)
                v.click(x, p)
                edits.append(Edit(p, time.monotonic()))
                changes.append(edits[-1].placed)

            for _ in range(rng.randint(1, 3)):
                movable = [e for e in edits if e.moved_to is None]
                if movable and rng.random() < 0.3:
                    e = rng.choice(movable)
                    target = (e.pixel[0] + DRAG[0], e.pixel[1] + DRAG[1])
                    v.drag(x, e.pixel, target)
                    e.moved_to, e.moved = target, time.monotonic()
                    changes.append(e.moved)
                else:
                    place()
                time.sleep(rng.uniform(0.2, 4.0))
            mode = rng.choice(["pause", "pause", "click", "drag"])
            held = False
            if mode == "pause":
                time.sleep(rng.uniform(0.0, 5.0))
            elif mode == "click":
                place()
            else:
                # A drag that the kill cuts short: no save runs while the button is held.
                e = rng.choice(edits)
                v.move(x, e.where())
                unsure.append((time.monotonic(), float("inf")))
                v.mouse(x, "mousedown", "1")
                held = True
                v.mouse(x, "mousemove", "--sync", e.where()[0] + 9, e.where()[1] + 6)
                time.sleep(rng.uniform(0.1, 1.5))
            killed_at = time.monotonic()
            os.kill(app.process.pid, signal.SIGKILL)
            app.process.wait()
            if held:
                v.mouse(x, "mouseup", "1")

            rows = saved(x)
            state = check_state_file(x)
            timeline = "changes at %s s, unsure from %s s, the kill at %.1f s after the start" % (
                ", ".join("%.1f" % (c - started) for c in sorted(changes)),
                ", ".join("%.1f to %.1f" % (a - started, b - started) for a, b in unsure), killed_at - started)
            kept, forgotten = [], 0
            for e in edits:
                where = mapping.at(e.where())
                found = any(mapping.distance(where, r) <= 2.0 for r in rows)
                if e.moved_to is not None and not found:
                    before = mapping.at(e.pixel)
                    if any(mapping.distance(before, r) <= 2.0 for r in rows):
                        check(not due(e.moved, changes, unsure, killed_at),
                              "kill %d: a drag %.1f s before the kill was lost (%s)" % (kill, killed_at - e.moved,
                                                                                         timeline))
                        e.moved_to = e.moved = None  # the drag never reached the disk
                        found = True
                if not found:
                    # A mark found after an earlier kill is on the disk: it may not go. One of
                    # this run may be missing only when it had no time to be saved.
                    check(e.placed in changes, "kill %d: a mark saved before is gone" % kill)
                    check(not due(e.placed, changes, unsure, killed_at),
                          "kill %d: a mark placed %.1f s before the kill is not saved (%s)"
                          % (kill, killed_at - e.placed, timeline))
                    forgotten += 1
                    continue
                kept.append(e)
            edits = kept
            lost += forgotten
            check(len(rows) == 1 + len(edits), "kill %d: %d marks saved, %d expected" % (kill, len(rows),
                                                                                          1 + len(edits)))
            print("kill %2d (%s after %d changes): integrity ok, %d marks saved, %d too recent to be saved, "
                  "NavState.dat %s" % (kill, mode, len(changes), len(rows) - 1, forgotten, state))

        app, main, _ = start(x, helmora)
        v.shot(x, os.path.join(output, "kill-end.png"))
        close_by_menu(x, app, main)
        rows = saved(x)
        check(len(rows) == 1 + len(edits), "after the clean end %d marks saved, %d expected" % (len(rows),
                                                                                              1 + len(edits)))
        for e in edits:
            check(any(mapping.distance(mapping.at(e.where()), r) <= 2.0 for r in rows),
                  "after the clean end a mark is not where it was put")
        print("%d kills: the program started again each time, %d marks kept, %d edits too recent to be saved; "
              "screenshots in %s" % (kills, len(edits), lost, output))


if __name__ == "__main__":
    kills = int(sys.argv[4]) if len(sys.argv) > 4 else 50
    seed = int(sys.argv[5]) if len(sys.argv) > 5 else int(time.time())
    run_test(main, sys.argv[1], sys.argv[2], sys.argv[3], kills, seed)
