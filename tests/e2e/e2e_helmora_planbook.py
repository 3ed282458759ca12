#!/usr/bin/python3
"""The PlanBook in the real program, under Xvfb and openbox with a fresh HOME: the PlanBook
opens from the Window menu (Alt+W, P), New Route (Alt+N) on the Routes page makes a route
of two marks, Set Leg SOG... (Alt+E) opens dialog 221 and the typed speed becomes the leg's,
Ctrl+P writes the printout (HELMORA_PRINT_PDF) with the route's name and the first page's
footer, the Marks and Tracks pages are shown in turn, and after Alt+F4 the navigation
database navobj.mdb, read with sqlite3, holds the route and the leg speed. Screenshots of
the Routes page, the dialog and the Marks page are kept for a human look.

Usage: e2e_helmora_planbook.py HELMORA OUTPUT_DIR
"""
import os
import sqlite3
import subprocess
import sys

from xsession import XSession, run_test
from e2e_helmora import activate, check, close_tips, end_run, key, main_window, named, wait_for, window_name
from e2e_helmora_windows import active_title_bar

SPEED = "7.5"
# The speed in km/h: knots, the display unit of a fresh settings file.
SPEEDS_KMH = (7.5 * 1.852,)


def shot(x, out_dir, name):
    path = os.path.join(out_dir, name)
    x.tool("import", "-window", "root", path)
    return path


def database(home):
    for d, _, files in os.walk(home):
        if "navobj.mdb" in files:
            return os.path.join(d, "navobj.mdb")
    return None


def main(helmora, out_dir):
    os.makedirs(out_dir, exist_ok=True)
    with XSession() as x:
        pdf = os.path.join(x.home, "planbook.pdf")
        x.env["HELMORA_PRINT_PDF"] = pdf
        app = x.start_program([helmora])
        window = wait_for("the main window", lambda: main_window(x), 60)
        close_tips(x)
        wait_for("a chart window", lambda: (window_name(x, window) or "").startswith("Helmora - <Grid>"), 20)

        activate(x, window)
        key(x, "alt+w", "p")
        wait_for("the PlanBook", lambda: window_name(x, window) == "Helmora - PlanBook", 10)
        x.tool("xdotool", "sleep", "0.8")

        # New Route on the Routes page, then the first leg's planned speed.
        key(x, "alt+n")
        x.tool("xdotool", "sleep", "0.8")
        shot(x, out_dir, "planbook-routes.png")
        key(x, "alt+e")
        dialog = wait_for("dialog 221", lambda: named(x, "Set Planned Leg Speed Over Ground"), 10)
        activate(x, dialog)
        x.tool("xdotool", "sleep", "0.3")
        shot(x, out_dir, "planbook-leg-speed.png")
        key(x, "ctrl+a")
        x.tool("xdotool", "type", "--delay", "30", SPEED)
        key(x, "Return")
        wait_for("dialog 221 to close", lambda: not named(x, "Set Planned Leg Speed Over Ground"), 10)
        x.tool("xdotool", "sleep", "0.5")
        shot(x, out_dir, "planbook-routes-speed.png")

        # Print: the test mode writes the PDF without a dialog.
        activate(x, window)
        key(x, "ctrl+p")
        wait_for("the printout", lambda: os.path.exists(pdf) and os.path.getsize(pdf) > 0, 20)
        x.tool("xdotool", "sleep", "0.5")
        text = subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True, text=True).stdout
        check("Route Created:" in text, "the printout has no route name: %r" % text[:300])
        check("Helmora -- Page 1" in text, "the printout has no footer of page 1")

        # The Marks and the Tracks pages, through the sheet's tabs, found from the PlanBook's
        # title bar. On the Marks page, Display Route Marks (Waypoints) lists the new route's
        # marks.
        bar = active_title_bar(shot(x, out_dir, "planbook-before-tabs.png"))
        check(bar, "the PlanBook's title bar is not to be seen")
        left, top = bar[0], bar[1]
        for name, at in (("marks-tab", (105, 42)), ("marks", (28, 209)), ("tracks", (165, 42))):
            at = (left + at[0], top + at[1])
            x.tool("xdotool", "mousemove", "--sync", str(at[0]), str(at[1]))
            x.tool("xdotool", "click", "1")
            x.tool("xdotool", "sleep", "0.6")
            shot(x, out_dir, "planbook-%s.png" % name)
        check(window_name(x, window) == "Helmora - PlanBook", "the PlanBook is no longer current")

        end_run(x, app, window)
        path = database(x.home)
        check(path, "no navobj.mdb under the HOME")
        db = sqlite3.connect("file:%s?mode=ro" % path, uri=True)
        routes = [r[0] for r in db.execute(
            "SELECT o.name FROM object o JOIN route r ON r.id = o.id")]
        check(len(routes) == 1 and routes[0].startswith("Route Created: "), "routes stored: %r" % routes)
        speeds = [r[0] for r in db.execute(
            "SELECT m.leg_speed_kmh FROM member b JOIN route r ON r.id = b.collection "
            "JOIN mark m ON m.id = b.mark ORDER BY b.seq")]
        check(len(speeds) == 2, "marks of the route stored: %r" % speeds)
        check(any(s is not None and any(abs(s - k) < 0.01 for k in SPEEDS_KMH) for s in speeds),
              "no leg speed of %s in the display unit among %r" % (SPEED, speeds))
        db.close()
    print("planbook in helmora: Window menu, New Route, dialog 221, Ctrl+P printout, Marks and "
          "Tracks pages, navobj.mdb read back; screenshots in", out_dir)


if __name__ == "__main__":
    run_test(main, sys.argv[1], sys.argv[2])
