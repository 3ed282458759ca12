#!/usr/bin/python3
"""The boat's property pages in the real HELMORA under Xvfb and openbox, with a fresh HOME
(no tips, not the first run, the property frame saved as shown; the Open Chart dialog
dismissed with Escape).

First run: the frame is up as "No Selection"; Edit > Boat Properties renames it "Boat"
while the main window stays the active one; the General, Log, D.R., Track and Alarms pages
are shown in turn (Ctrl+Page Down) and photographed; on the Alarms page the Waypoint
Arrival "---" button, pressed with the keyboard, opens "Waypoint Arrival Alarm Settings",
where 0.5 (nautical miles) and OK store 0.926 km in navobj.mdb once the program is closed.

Second run: on the D.R. page dead reckoning is switched on (Yes to the question), SOG 10 and
COG 90 are typed; some seconds later the program is closed, and the boat stands east of
where it started by about the distance 10 knots make in that time.

Usage: e2e_boat_pages.py HELMORA OUT_DIR
"""
import math
import os
import sqlite3
import subprocess
import sys
import time

from e2e_helmora import activate, check, end_run, geometry, key, main_window, named, wait_for, window_name
from xsession import Failure, XSession, run_test

FRAME_RECT = "5,700,60,1120,230"  # shown, left, top, right, bottom


def write_settings(home):
    folder = os.path.join(home, ".config", "helmora")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "helmora.ini"), "w") as f:
        f.write('[General]\nStartupTipsEnabled=F\nRunCount=1\nPropertySheetPosition="%s"\n' % FRAME_RECT)


def boat_row(home):
    found = [os.path.join(d, "navobj.mdb") for d, _, files in os.walk(home) if "navobj.mdb" in files]
    check(found, "no navobj.mdb under the HOME")
    db = sqlite3.connect(found[0])
    try:
        row = db.execute("SELECT p.latitude, p.longitude, v.arrival_radius_km FROM vessel v "
                         "JOIN positioned p ON p.id = v.id").fetchone()
    finally:
        db.close()
    check(row, "no vessel in navobj.mdb")
    return row


def start(x, helmora):
    app = x.start_program([helmora])
    window = wait_for("the main window", lambda: main_window(x), 90)
    chooser = wait_for("the Open Chart dialog", lambda: named(x, "Open Chart"), 60)
    activate(x, chooser)
    key(x, "Escape")
    wait_for("the Open Chart dialog to close", lambda: not named(x, "Open Chart"), 15)
    return app, window


def boat_properties(x, window):
    """Edit > Boat Properties: the frame named "Boat", the main window still active."""
    activate(x, window)
    key(x, "alt+e", "b")
    frame = wait_for("the frame named Boat", lambda: named(x, "Boat"), 15)
    time.sleep(0.5)
    active = x.tool("xdotool", "getactivewindow").strip()
    check(active == window, "the frame took the activation (active %s, main %s)" % (active, window))
    return frame


def photograph(x, frame, path):
    time.sleep(0.6)
    gx, gy, gw, gh = geometry(x, frame)
    whole = path + ".root.png"
    x.tool("import", "-window", "root", whole)
    subprocess.run(["convert", whole, "-crop", "%dx%d+%d+%d" % (gw, gh, gx, gy), "+repage", path], check=True)
    os.remove(whole)
    # The pixels, not the file: two PNG files of the same picture differ in their time stamps.
    return subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout


def first_run(x, helmora, out):
    app, window = start(x, helmora)
    wait_for("the frame named No Selection", lambda: named(x, "No Selection"), 15)
    frame = boat_properties(x, window)
    check(window_name(x, frame) == "Boat", "the frame's name is %r" % window_name(x, frame))

    activate(x, frame)
    pictures = []
    for i, name in enumerate(("general", "log", "dr", "track", "alarms")):
        if i:
            key(x, "ctrl+Next")
        pictures.append(photograph(x, frame, os.path.join(out, "boat-%s.png" % name)))
        if i:
            check(pictures[-1] != pictures[-2], "the %s page looks as the page before" % name)

    # The Waypoint Arrival box twice (on by default: off and on again, the focus on it),
    # Tab to its button, Space.
    activate(x, frame)
    key(x, "alt+w")
    time.sleep(0.5)
    key(x, "alt+w")
    time.sleep(0.5)
    key(x, "Tab")
    time.sleep(0.5)
    key(x, "space")
    try:
        dialog = wait_for("Waypoint Arrival Alarm Settings",
                          lambda: named(x, "Waypoint Arrival Alarm Settings"), 15)
    except Failure:
        x.tool("import", "-window", "root", os.path.join(out, "arrival-failed.png"))
        raise
    activate(x, dialog)
    photograph(x, dialog, os.path.join(out, "arrival-dialog.png"))
    key(x, "ctrl+a")
    x.tool("xdotool", "type", "--delay", "30", "0.5")
    key(x, "Return")
    wait_for("the alarm dialog to close", lambda: not named(x, "Waypoint Arrival Alarm Settings"), 15)
    end_run(x, app, window)

    latitude, longitude, radius = boat_row(x.home)
    check(abs(radius - 0.926) < 1e-6, "arrival_radius_km %r after 0.5 nm" % radius)
    return latitude, longitude


def second_run(x, helmora, out, start_position):
    app, window = start(x, helmora)
    frame = boat_properties(x, window)
    activate(x, frame)
    key(x, "ctrl+Next", "ctrl+Next")  # General, Log, D.R.
    key(x, "alt+d")
    question = wait_for("the question", lambda: named(x, "Disable GPS/LORAN Input?"), 15)
    activate(x, question)
    key(x, "alt+y")
    wait_for("the question to close", lambda: not named(x, "Disable GPS/LORAN Input?"), 15)
    activate(x, frame)
    # The course before the speed: the boat stands still until both are in, however long
    # the typing takes (a speed typed first would carry it north on the old course).
    key(x, "alt+c")
    time.sleep(0.3)
    x.tool("xdotool", "type", "--delay", "30", "90")
    key(x, "alt+g")
    time.sleep(0.3)
    x.tool("xdotool", "type", "--delay", "30", "10")
    key(x, "Tab")
    started = time.monotonic()
    photograph(x, frame, os.path.join(out, "boat-dr-running.png"))
    time.sleep(6)
    ended = time.monotonic()
    end_run(x, app, window)

    latitude, longitude, _ = boat_row(x.home)
    east_nm = (start_position[1] - longitude) * 60.0 * math.cos(math.radians(latitude))
    north_nm = (latitude - start_position[0]) * 60.0
    expected_nm = 10.0 * (ended - started) / 3600.0
    check(0.6 * expected_nm < east_nm < 1.6 * expected_nm,
          "the boat went %.4f nm east in %.1f s at 10 kn (about %.4f nm)" % (east_nm, ended - started, expected_nm))
    check(abs(north_nm) < 0.2 * expected_nm, "the boat went %.4f nm north" % north_nm)
    return east_nm, ended - started


def main(helmora, out):
    os.makedirs(out, exist_ok=True)
    with XSession() as x:
        write_settings(x.home)
        start_position = first_run(x, helmora, out)
        east_nm, seconds = second_run(x, helmora, out, start_position)
    print("e2e_boat_pages: five pages shown, arrival radius 0.926 km, dead reckoning %.4f nm east in %.1f s; "
          "pictures in %s" % (east_nm, seconds, out))


if __name__ == "__main__":
    run_test(main, sys.argv[1], sys.argv[2])
