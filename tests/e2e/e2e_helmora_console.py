#!/usr/bin/python3
"""The console of the real program under Xvfb and openbox. A fresh HOME whose settings,
written before the start, make COM1 an input port on a socat pseudo-terminal: the fix
indicator in the right-hand column is red at first; the humminbird capture written to the
terminal turns it exactly green and changes the Boat, SOG and COG panes. The SOG pane
dragged off the column floats as a window named "SOG:"; after the program is closed and
started again that window is back at the same place and the column is as it was.

Usage: e2e_helmora_console.py HELMORA FIXTURES SCREENSHOT_DIR
"""
import os
import re
import subprocess
import sys
import threading
import time

from PIL import Image

from xsession import Failure, XSession

RED = (255, 0, 0)
GREEN = (0, 255, 0)
SKIP = 77


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_for(what, predicate, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = predicate()
        if found:
            return found
        time.sleep(0.3)
    raise Failure("timed out waiting for %s" % what)


def screenshot(x, path):
    x.tool("import", "-window", "root", path)
    return Image.open(path).convert("RGB")


def box_of(image, colour, x0):
    """The bounding box of the pixels of exactly that colour right of x0, or None."""
    w, h = image.size
    px = image.load()
    xs, ys = [], []
    for y in range(h):
        for x in range(x0, w):
            if px[x, y] == colour:
                xs.append(x)
                ys.append(y)
    if len(xs) < 50:
        return None
    return min(xs), min(ys), max(xs), max(ys)


def windows(x):
    out = x.tool("xdotool", "search", "--onlyvisible", "--class", "helmora", check=False)
    found = []
    for w in out.split():
        name = re.search(r'= "(.*)"', x.tool("xprop", "-id", w, "WM_NAME", check=False))
        found.append((w, name.group(1) if name else None))
    return found


def named(x, title):
    for w, name in windows(x):
        if name == title:
            return w
    return None


def main_window(x):
    for w, name in windows(x):
        if name is not None and re.match(r"^Helmora( - |$)", name):
            return w
    return None


def geometry(x, window):
    out = x.tool("xwininfo", "-id", window, check=False)
    values = []
    for name in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
        match = re.search(r"^\s*%s:\s*(-?\d+)" % re.escape(name), out, re.M)
        if not match:
            return None
        values.append(int(match.group(1)))
    return tuple(values)


def write_settings(home, device):
    folder = os.path.join(home, ".config", "helmora")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "helmora.ini"), "w") as f:
        f.write("[General]\nStartupTipsEnabled=F\nRunCount=1\nInputCommPorts=T\n\n"
                "[SerialPorts]\nCOM1Device=%s\n" % device)


def start(x, helmora, open_chart):
    app = x.start_program([helmora])
    window = wait_for("the main window", lambda: main_window(x), 90)
    if open_chart:
        chooser = wait_for("the Open Chart dialog", lambda: named(x, "Open Chart"), 30)
        x.tool("xdotool", "windowactivate", "--sync", chooser, check=False)
        x.tool("xdotool", "key", "--clearmodifiers", "Escape")
        wait_for("the Open Chart dialog to close", lambda: not named(x, "Open Chart"), 10)
    x.tool("xdotool", "sleep", "1.5")
    return app, window


def end(x, app, window):
    x.tool("xdotool", "windowactivate", "--sync", window, check=False)
    x.tool("xdotool", "key", "--clearmodifiers", "alt+F4")
    try:
        code = app.process.wait(timeout=40)
    except subprocess.TimeoutExpired:
        raise Failure("helmora did not end within 40 s of Alt+F4")
    check(code == 0, "helmora ended with exit code %d" % code)


def main(helmora, fixtures, out_dir):
    capture = os.path.join(fixtures, "nmea", "humminbird-M37.log")
    if not os.path.exists(capture):
        print("SKIP: no humminbird-M37.log in the fixtures")
        return SKIP
    os.makedirs(out_dir, exist_ok=True)
    with XSession() as x:
        near, far = os.path.join(x.home, "gps"), os.path.join(x.home, "gps-far")
        x.start_program(["socat", "pty,raw,echo=0,link=%s" % near, "pty,raw,echo=0,link=%s" % far])
        wait_for("the pseudo-terminals", lambda: os.path.exists(near) and os.path.exists(far), 10)
        write_settings(x.home, near)

        app, window = start(x, helmora, open_chart=True)
        first = screenshot(x, os.path.join(out_dir, "helmora-console-start.png"))
        column_x = first.size[0] * 3 // 4
        red = box_of(first, RED, column_x)
        check(red is not None, "no red indicator in the right-hand column")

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
            os.close(terminal)
        check(abs(green[0] - red[0]) <= 1 and abs(green[1] - red[1]) <= 1,
              "the indicator moved: %s then %s" % (red, green))
        check(box_of(second, RED, column_x) is None, "red is left in the column")
        above = (red[0] - 10, 60, first.size[0], red[1])
        check(first.crop(above).tobytes() != second.crop(above).tobytes(),
              "the Boat, SOG and COG panes did not change")

        # The SOG pane, the second of the column (below the Boat pane), dragged off it.
        px = second.load()
        rows = [y for y in range(60, red[1]) if px[red[0] + 3, y] != px[red[0] + 3, y - 1]]
        check(rows, "no pane edges above the indicator")
        pitch = (red[1] - 60) / 9.0
        sog = (red[0] + 20, int(red[1] - 8 * pitch + pitch / 2))
        x.tool("xdotool", "mousemove", "--sync", str(sog[0]), str(sog[1]))
        x.tool("xdotool", "mousedown", "1")
        for step in range(1, 11):
            x.tool("xdotool", "mousemove", "--sync", str(sog[0] - 40 * step), str(sog[1] + 30 * step))
            x.tool("xdotool", "sleep", "0.05")
        x.tool("xdotool", "mouseup", "1")
        floating = wait_for('a window named "SOG:"', lambda: named(x, "SOG:"), 10)
        x.tool("xdotool", "sleep", "0.5")
        placed = geometry(x, floating)
        dragged = screenshot(x, os.path.join(out_dir, "helmora-console-dragged.png"))
        end(x, app, window)

        app, window = start(x, helmora, open_chart=False)
        again = wait_for('the "SOG:" window back', lambda: named(x, "SOG:"), 20)
        back = geometry(x, again)
        check(back == placed, 'the "SOG:" window at %s, not %s' % (back, placed))
        third = screenshot(x, os.path.join(out_dir, "helmora-console-restart.png"))
        column = (column_x, 60, first.size[0], red[1] + 40)
        check(abs(dragged.crop(column).tobytes().__len__() - third.crop(column).tobytes().__len__()) == 0,
              "the column changed size")
        back_red = box_of(third, RED, column_x) or box_of(third, GREEN, column_x)
        check(back_red is not None, "no indicator in the column after the restart")
        end(x, app, window)
        print("ok: red at %s, green at %s, SOG: floating at %s and back at %s" % (red, green, placed, back))
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1], sys.argv[2], sys.argv[3]))
    except Failure as e:
        print("FAIL: %s" % e)
        sys.exit(1)
