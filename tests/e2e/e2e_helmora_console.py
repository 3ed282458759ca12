#!/usr/bin/python3
"""The console of the real program under Xvfb and openbox. A fresh HOME whose settings,
written before the start, make COM1 an input port on a socat pseudo-terminal: the fix
indicator in the right-hand column is red at first; the humminbird capture written to the
terminal turns it exactly green and changes the Boat, SOG and COG panes. Then one RMC built
with python3-nmea2 (6.2 knots, 123.0 degrees, 47 30.000 N 122 15.000 W): the Boat, SOG and COG
panes hold exactly the blocks of pixels that console_probe (the console alone, given the same
fix) paints for "SS Minnow" and that position, "SOG: 6.2 kts" and "COG: 123 T". The SOG pane
dragged off the column floats as a window named "SOG:"; after the program is closed and
started again that window is back at the same place and the column is as it was. A state
file whose console layout word is of a later version ends the program with the "Old
NavState.Dat File" box, one cut short with "Corrupt NavState.Dat File"; either file stays as
it was.

Usage: e2e_helmora_console.py HELMORA CONSOLE_PROBE FIXTURES SCREENSHOT_DIR
"""
import os
import re
import subprocess
import sys
import threading
import time

import pynmea2
from PIL import Image

from e2e_console import GREEN, RED, box_of, screenshot
from e2e_helmora import check, geometry, main_window, named, program_windows, splash_windows, wait_for
from xsession import Failure, XSession

def pane_tops(image, indicator):
    """The rows of the panes' top edges above the indicator: 40 dark pixels in a row."""
    px = image.load()
    tops, last = [], -10
    for y in range(40, indicator[1] - 1):
        run = best = 0
        for x in range(indicator[0] - 3, indicator[0] + 70):
            run = run + 1 if sum(px[x, y]) < 240 else 0
            best = max(best, run)
        if best >= 40:
            if y != last + 1:
                tops.append(y)
            last = y
    return tops


# The panes compared: Boat, SOG, COG (their places in the column).
PANES = ((0, "Boat"), (1, "SOG"), (2, "COG"))
BLOCK_WIDTH = 130


def blocks(image, indicator):
    """The pixels of the Boat, SOG and COG panes, from the left of the column."""
    tops = pane_tops(image, indicator)
    if len(tops) < 9:
        return None
    return {name: image.crop((indicator[0] - 2, tops[k] - 1, indicator[0] + BLOCK_WIDTH, tops[k + 1] - 1)).tobytes()
            for k, name in PANES}


def reference_blocks(x, probe, out_dir):
    """The blocks console_probe paints for the fix of the RMC below."""
    program = x.start_program([probe], name="^Helmora$", interactive=True)
    program.expect("ready", what="the console probe to start")
    program.expect("fixed", what="the console probe's fix")
    x.tool("xdotool", "sleep", "1")
    shot = screenshot(x, os.path.join(out_dir, "helmora-console-probe.png"))
    green = box_of(shot, GREEN, shot.size[0] // 2)
    check(green is not None, "no green indicator in the console probe")
    found = blocks(shot, green)
    check(found is not None, "no column of panes in the console probe")
    program.process.terminate()
    program.process.wait(timeout=20)
    return found


def rmc():
    now = time.gmtime()
    fields = (time.strftime("%H%M%S", now), "A", "4730.000", "N", "12215.000", "W", "6.2", "123.0",
              time.strftime("%d%m%y", now), "", "")
    return (str(pynmea2.RMC("GP", "RMC", fields)) + "\r\n").encode()


def unmapped(x, title):
    """What the X server holds of the windows of that name, shown or not (for a failure)."""
    out = x.tool("xdotool", "search", "--name", "^%s$" % re.escape(title), check=False)
    states = []
    for w in out.split():
        state = re.search(r"Map State:\s*(\S+)", x.tool("xwininfo", "-id", w, check=False))
        states.append("%s %s" % (w, state.group(1) if state else "gone"))
    return "windows of that name: %s" % (", ".join(states) or "none")


def settled_geometry(x, window, timeout=10):
    """The window's geometry once it has stayed the same for a second."""
    last, since = None, time.monotonic()
    deadline = since + timeout
    while time.monotonic() < deadline:
        now = geometry(x, window)
        if now != last:
            last, since = now, time.monotonic()
        elif time.monotonic() - since >= 1.0:
            return now
        time.sleep(0.2)
    raise Failure("the window %s kept moving: %s" % (window, last))


def gps_terminals(x, name="gps"):
    """A socat pseudo-terminal pair in the session's HOME: the program's end and the GPS's (or
    another device's, by its name)."""
    near, far = os.path.join(x.home, name), os.path.join(x.home, name + "-far")
    x.start_program(["socat", "pty,raw,echo=0,link=%s" % near, "pty,raw,echo=0,link=%s" % far])
    wait_for("the pseudo-terminals", lambda: os.path.exists(near) and os.path.exists(far), 10)
    return near, far


def write_settings(home, device, general="", ports=""):
    """Settings that make COM1 an input port on the device; `general` adds lines of [General],
    `ports` lines of [SerialPorts]."""
    folder = os.path.join(home, ".config", "helmora")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "helmora.ini"), "w") as f:
        f.write("[General]\nStartupTipsEnabled=F\nRunCount=1\nInputCommPorts=T\n%s\n"
                "[SerialPorts]\nCOM1Device=%s\n%s" % (general, device, ports))


def start(x, helmora, open_chart):
    app = x.start_program([helmora])
    window = wait_for("the main window", lambda: main_window(x), 90)
    if open_chart:
        chooser = wait_for("the Open Chart dialog", lambda: named(x, "Open Chart"), 30)
        x.tool("xdotool", "windowactivate", "--sync", chooser, check=False)
        x.keys("Escape")
        wait_for("the Open Chart dialog to close", lambda: not named(x, "Open Chart"), 10)
    x.tool("xdotool", "sleep", "1.5")
    return app, window


def start_with_gps(x, helmora, probe, out_dir, name):
    """The probe's blocks for its fix, then the program started with COM1 an input port on a
    socat pseudo-terminal, the Open Chart dialog dismissed and the fix indicator red: the
    blocks, the terminal's far end, the program, its window, the first screenshot, the
    column's left edge and the red indicator's box."""
    expected = reference_blocks(x, probe, out_dir)
    near, far = gps_terminals(x)
    write_settings(x.home, near)

    app, window = start(x, helmora, open_chart=True)
    first = screenshot(x, os.path.join(out_dir, "helmora-%s-start.png" % name))
    column_x = first.size[0] * 3 // 4
    red = box_of(first, RED, column_x)
    check(red is not None, "no red indicator in the right-hand column")
    return expected, far, app, window, first, column_x, red


def end(x, app, window):
    x.tool("xdotool", "windowactivate", "--sync", window, check=False)
    x.keys("alt+F4")
    try:
        code = app.process.wait(timeout=40)
    except subprocess.TimeoutExpired:
        raise Failure("helmora did not end within 40 s of Alt+F4")
    check(code == 0, "helmora ended with exit code %d" % code)


def main(helmora, probe, fixtures, out_dir):
    capture = os.path.join(fixtures, "nmea", "humminbird-M37.log")
    if not os.path.exists(capture):
        print("SKIPPED: no humminbird-M37.log in the fixtures under %s" % fixtures)
        return 0
    os.makedirs(out_dir, exist_ok=True)
    with XSession() as x:
        expected, far, app, window, first, column_x, red = start_with_gps(x, helmora, probe, out_dir, "console")

        # The capture, again and again until the fix shows (the port may open, and flush
        # what waits in it, after the first lines).
        with open(capture, "rb") as f:
            lines = [line.strip() + b"\r\n" for line in f if line.strip().startswith(b"$")]
        terminal = os.open(far, os.O_WRONLY | os.O_NOCTTY)
        stop = threading.Event()

        def feed():
            while not stop.is_set():
                for line in lines:
                    if stop.is_set():
                        break
                    os.write(terminal, line)
                    time.sleep(0.002)

        feeder = threading.Thread(target=feed, daemon=True)
        feeder.start()
        try:
            def green_now():
                shot = screenshot(x, os.path.join(out_dir, "helmora-console-fix.png"))
                box = box_of(shot, GREEN, column_x)
                return (shot, box) if box else None

            second, green = wait_for("the indicator to turn green", green_now, 90)
        finally:
            stop.set()
            feeder.join()
        try:
            check(abs(green[0] - red[0]) <= 1 and abs(green[1] - red[1]) <= 1,
                  "the indicator moved: %s then %s" % (red, green))
            check(box_of(second, RED, column_x) is None, "red is left in the column")
            above = (red[0] - 10, 60, first.size[0], red[1])
            check(first.crop(above).tobytes() != second.crop(above).tobytes(),
                  "the Boat, SOG and COG panes did not change")

            # One RMC of our own, sent until the panes show it.
            def panes_show_it():
                os.write(terminal, rmc())
                shot = screenshot(x, os.path.join(out_dir, "helmora-console-rmc.png"))
                box = box_of(shot, GREEN, column_x)
                seen = blocks(shot, box) if box else None
                return shot if seen == expected else None

            try:
                second = wait_for("the panes to show the RMC", panes_show_it, 60)
            except Failure:
                shot = Image.open(os.path.join(out_dir, "helmora-console-rmc.png")).convert("RGB")
                box = box_of(shot, GREEN, column_x)
                seen = (blocks(shot, box) if box else None) or {}
                raise Failure("the panes differ from the probe's: %s" %
                              [name for _, name in PANES if seen.get(name) != expected[name]])
        finally:
            os.close(terminal)

        # The SOG pane, the second of the column (below the Boat pane), dragged off it:
        # each pane's top edge is a dark line across it.
        tops = pane_tops(second, red)
        check(len(tops) >= 9, "found %d pane edges above the indicator: %s" % (len(tops), tops))
        sog = (red[0] + 20, tops[1] + (tops[2] - tops[1]) // 2)
        floating = None
        for attempt in range(5):  # a loaded machine may lose the press before the moves
            x.tool("xdotool", "windowactivate", "--sync", window, check=False)
            x.tool("xdotool", "mousemove", "--sync", str(sog[0]), str(sog[1]))
            x.tool("xdotool", "sleep", "0.5")
            x.tool("xdotool", "mousedown", "1")
            x.tool("xdotool", "sleep", "0.3")
            for step in range(1, 21):
                x.tool("xdotool", "mousemove", "--sync", str(sog[0] - 20 * step), str(sog[1] + 15 * step))
                x.tool("xdotool", "sleep", "0.05")
            x.tool("xdotool", "sleep", "0.3")
            x.tool("xdotool", "mouseup", "1")
            try:
                floating = wait_for('a window named "SOG:"', lambda: named(x, "SOG:"), 8)
                break
            except Failure:
                pass
            # Taken off the column but slow to show under load: wait for it; a drag that
            # moved nothing is made again.
            shot = screenshot(x, os.path.join(out_dir, "helmora-console-nodrag.png"))
            box = box_of(shot, GREEN, column_x) or box_of(shot, RED, column_x) or box_of(shot, (255, 255, 0), column_x)
            if box is None or pane_tops(shot, box) != tops:
                try:
                    floating = wait_for('a window named "SOG:"', lambda: named(x, "SOG:"), 30)
                except Failure:
                    raise Failure('the column changed but no window named "SOG:" shows; %s' % unmapped(x, "SOG:"))
                break
        if floating is None:
            screenshot(x, os.path.join(out_dir, "helmora-console-nodrag.png"))
            raise Failure('no window named "SOG:" after five drags from %s; windows: %s'
                          % (sog, program_windows(x)))
        placed = settled_geometry(x, floating)
        # Where the drag left it (the pane's top-left lies a little up-left of the pointer),
        # in a frame of the window manager's: not placed anew in the screen's corner.
        release = (sog[0] - 400, sog[1] + 300)
        check(abs(placed[0] - release[0]) <= 150 and abs(placed[1] - release[1]) <= 60,
              'the "SOG:" window at %s, not where the drag ended (%s)' % (placed, release))
        extents = x.tool("xprop", "-id", floating, "_NET_FRAME_EXTENTS", check=False)
        check("= " in extents and extents.split("= ")[1].strip() != "0, 0, 0, 0",
              'the "SOG:" window has no frame of the window manager\'s: %s' % extents.strip())
        dragged = screenshot(x, os.path.join(out_dir, "helmora-console-dragged.png"))
        end(x, app, window)

        # No chart window was open: the Open Chart dialog comes again, and goes with Escape.
        app, window = start(x, helmora, open_chart=True)
        screenshot(x, os.path.join(out_dir, "helmora-console-second.png"))
        try:
            again = wait_for('the "SOG:" window back', lambda: named(x, "SOG:"), 20)
        except Failure:
            raise Failure('no "SOG:" window after the restart; windows: %s; %s'
                          % (program_windows(x), unmapped(x, "SOG:")))
        back = settled_geometry(x, again)
        check(back == placed, 'the "SOG:" window at %s, not %s' % (back, placed))
        third = screenshot(x, os.path.join(out_dir, "helmora-console-restart.png"))
        before = box_of(dragged, GREEN, column_x)
        after = box_of(third, RED, column_x) or box_of(third, GREEN, column_x)
        check(before is not None and after is not None, "no indicator in the column")
        check(after[:2] == before[:2], "the indicator at %s after the restart, %s before" % (after, before))
        check(pane_tops(third, after) == pane_tops(dragged, before),
              "the column's panes at %s, not %s" % (pane_tops(third, after), pane_tops(dragged, before)))
        end(x, app, window)

        state = os.path.join(x.home, ".local", "share", "helmora", "Database", "NavState.dat")
        with open(state, "rb") as f:
            good = f.read()
        later = bytearray(good)
        later[12:16] = (2).to_bytes(4, "little")  # border, shown, the record's length, its version
        for caption, content in (("Old NavState.Dat File", bytes(later)), ("Corrupt NavState.Dat File", good[:-5])):
            with open(state, "wb") as f:
                f.write(content)
            app = x.start_program([helmora])
            box = wait_for('the "%s" box' % caption, lambda: named(x, caption), 90)
            # The splash stays above everything for its few seconds.
            wait_for("the splash to go", lambda: not splash_windows(x), 20)
            x.tool("xdotool", "sleep", "0.5")
            screenshot(x, os.path.join(out_dir, "helmora-console-%s.png" % caption.split()[0].lower()))
            x.tool("xdotool", "windowactivate", "--sync", box, check=False)
            x.keys("Return")
            try:
                code = app.process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                raise Failure("helmora did not end after the %s box" % caption)
            check(code == 1, "helmora ended with exit code %d after the %s box" % (code, caption))
            with open(state, "rb") as f:
                check(f.read() == content, "the state file changed after the %s box" % caption)
        print("ok: red at %s, green at %s, the RMC's blocks found, SOG: floating at %s and back at %s; "
              "the Old and Corrupt boxes" % (red, green, placed, back))
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]))
    except Failure as e:
        print("FAIL: %s" % e)
        sys.exit(1)
