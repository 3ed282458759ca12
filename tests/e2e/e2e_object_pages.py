#!/usr/bin/python3
"""An object's property pages in the real HELMORA under Xvfb and openbox: a route of two
marks put into navobj.mdb between two runs (as the program stores them), the PlanBook opened
from the Window menu, its Route Properties button shows the route in the floating frame
("Route"), Waypoint Properties the first mark ("Mark", with the General, Description and
Icon pages); a name and a latitude typed into the mark's General page are in navobj.mdb
after the program is closed, the longitude unchanged.

Usage: e2e_object_pages.py HELMORA OUT_DIR
"""
import os
import sqlite3
import sys
import time

from e2e_boat_pages import photograph, start, write_settings
from e2e_helmora import activate, check, end_run, key, named, wait_for
from xsession import XSession, run_test

MARKS = ((101, "Buoy A", 47.60, 122.10), (102, "Buoy B", 47.62, 122.20))
ROUTE = (201, "Harbour Run")


def database(home):
    found = [os.path.join(d, "navobj.mdb") for d, _, files in os.walk(home) if "navobj.mdb" in files]
    check(found, "no navobj.mdb under the HOME")
    return found[0]


def add_route(path):
    """Two marks and a route through them, in the rows the program writes."""
    db = sqlite3.connect(path)
    try:
        seq = db.execute("SELECT MAX(seq) FROM object").fetchone()[0] + 1
        created = 46380.5
        for i, (mark, name, lat, lon) in enumerate(MARKS):
            db.execute("INSERT INTO object VALUES (?,?,?,?,?,?,?,?,?,?,?)",
                       (mark, seq + i, "CNavMark", 2, name, "", "", 1, 1, 255, created))
            db.execute("INSERT INTO positioned VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)",
                       (mark, lat, lon, 999.999, 999.999, -15, 10, -15, 20, 1, 0, 0.3704, 0))
            db.execute("INSERT INTO mark VALUES (?,?,?,?,?)", (mark, i + 1, 1, 0, 0.0))
        route, name = ROUTE
        db.execute("INSERT INTO object VALUES (?,?,?,?,?,?,?,?,?,?,?)",
                   (route, seq + len(MARKS), "CNavRoute", 7, name, "", "", 1, 1, 255, created))
        db.execute("INSERT INTO collection VALUES (?,?,?,?)", (route, 2, 1, None))
        db.execute("INSERT INTO route VALUES (?,?,?)", (route, 255, 128))
        for i, (mark, *_) in enumerate(MARKS):
            db.execute("INSERT INTO member VALUES (?,?,?,?,?)", (route, i, mark, None, None))
            db.execute("INSERT INTO mark_owner VALUES (?,?,?)", (mark, 0, route))
        db.commit()
    finally:
        db.close()


def mark_row(path, mark):
    db = sqlite3.connect(path)
    try:
        return db.execute("SELECT o.name, p.latitude, p.longitude FROM object o JOIN positioned p ON p.id = o.id "
                          "WHERE o.id = ?", (mark,)).fetchone()
    finally:
        db.close()


def main(helmora, out):
    os.makedirs(out, exist_ok=True)
    with XSession() as x:
        write_settings(x.home)
        app, window = start(x, helmora)
        end_run(x, app, window)
        path = database(x.home)
        add_route(path)

        app, window = start(x, helmora)
        activate(x, window)
        key(x, "alt+w", "p")
        planbook = wait_for("the PlanBook", lambda: named(x, "Helmora - PlanBook"), 20)
        activate(x, planbook)
        key(x, "alt+p")
        frame = wait_for("the frame named Route", lambda: named(x, "Route"), 15)
        photograph(x, frame, os.path.join(out, "route-general.png"))
        activate(x, planbook)
        key(x, "alt+r")
        frame = wait_for("the frame named Mark", lambda: named(x, "Mark"), 15)
        activate(x, frame)
        pictures = [photograph(x, frame, os.path.join(out, "mark-general.png"))]
        for name in ("description", "icon"):
            key(x, "ctrl+Next")
            pictures.append(photograph(x, frame, os.path.join(out, "mark-%s.png" % name)))
            check(pictures[-1] != pictures[-2], "the mark's %s page looks as the page before" % name)
        key(x, "ctrl+Next")  # back to General

        key(x, "alt+n")
        time.sleep(0.3)
        x.tool("xdotool", "type", "--delay", "30", "Buoy Alpha")
        key(x, "alt+a")
        time.sleep(0.3)
        x.tool("xdotool", "type", "--delay", "30", "47 30.000 N")
        key(x, "alt+o")  # to the longitude: the latitude is written
        time.sleep(0.5)
        photograph(x, frame, os.path.join(out, "mark-typed.png"))
        end_run(x, app, window)

        name, latitude, longitude = mark_row(path, MARKS[0][0])
        check(name == "Buoy Alpha", "the mark's name in navobj.mdb is %r" % name)
        check(abs(latitude - 47.5) < 1e-9, "the mark's latitude in navobj.mdb is %r" % latitude)
        check(abs(longitude - MARKS[0][3]) < 1e-9, "the mark's longitude moved to %r" % longitude)
        other = mark_row(path, MARKS[1][0])
        check(other[0] == "Buoy B" and abs(other[1] - MARKS[1][2]) < 1e-9, "the other mark changed: %r" % (other,))
    print("e2e_object_pages: route and mark pages from the PlanBook, the mark renamed and moved; pictures in", out)


if __name__ == "__main__":
    run_test(main, sys.argv[1], sys.argv[2])
