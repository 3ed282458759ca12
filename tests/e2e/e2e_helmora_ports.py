#!/usr/bin/python3
"""A GPS set up without editing a file, in the real program under Xvfb and openbox: on Options,
Ports: Configure, COM1 is checked for input, its device typed (a socat pseudo-terminal), its
speed and frame chosen beside it (38400, 7E1) with the keyboard, then OK: the settings file's
[SerialPorts] keys hold the three, stty reads 38400 baud on the device the program opened, and
RMC sentences (python3-nmea2, 6.2 knots) written at the far end turn the fix indicator green. The GPS
then falls silent: the indicator turns red again and the SOG pane reads as it did before any
fix ("N/A"), pixel for pixel.

Usage: e2e_helmora_ports.py HELMORA SCREENSHOT_DIR
"""
import os
import subprocess
import sys
import threading
import time

from PIL import Image

from xsession import Failure, XSession
from e2e_helmora import activate, check, key, named, settings, wait_for
from e2e_helmora_console import GREEN, RED, box_of, gps_terminals, pane_tops, rmc, start
from e2e_helmora_panes import close

SPEED, FRAME = "38400", "7E1"


def shot(x, out_dir, name):
    x.tool("xdotool", "sleep", "1")
    path = os.path.join(out_dir, "helmora-ports-%s.png" % name)
    x.tool("import", "-window", "root", path)
    return Image.open(path).convert("RGB")


def stty_speed(device):
    out = subprocess.run(["stty", "-F", device], capture_output=True, text=True).stdout
    for word in out.replace(";", " ").split("speed ")[1:]:
        return word.split()[0]
    return None


def main(helmora, out_dir):
    os.makedirs(out_dir, exist_ok=True)
    with XSession() as x:
        near, far = gps_terminals(x)
        folder = os.path.join(x.home, ".config", "helmora")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "helmora.ini"), "w") as f:
            f.write("[General]\nStartupTipsEnabled=F\nRunCount=1\nStartDRIfNoGPS=F\n")

        app, window = start(x, helmora, open_chart=True)
        first = shot(x, out_dir, "start")
        red = box_of(first, RED, first.size[0] * 3 // 4)
        check(red is not None, "no red indicator in the right-hand column")
        tops = pane_tops(first, red)
        check(len(tops) >= 9, "no column of panes: %s" % tops)
        sog = (red[0] - 2, tops[1], red[0] + 66, tops[2] - 2)

        # Options, Ports: Configure: COM1 for input, its device, speed and frame.
        activate(x, window)
        key(x, "alt+t", "o")
        sheet = wait_for("Helmora Options", lambda: named(x, "Helmora Options"), 20)
        activate(x, sheet)
        # Home, then one row down and back up: COM1 selected, Space checks it.
        key(x, "alt+i", "Home", "Down", "Up", "space", "alt+d", "ctrl+a")
        x.tool("xdotool", "type", "--delay", "20", near)
        key(x, "Tab", "alt+p", "End", "Up", "Up", "alt+f", "End", "Up")
        shot(x, out_dir, "page")
        key(x, "Return")
        wait_for("the sheet to close", lambda: not named(x, "Helmora Options"), 10)
        _, values = settings(x)
        for name, wanted in (("COM1Device", near), ("COM1Speed", SPEED), ("COM1Frame", FRAME)):
            check(values.get(name) == wanted, "%s is %r, not %r" % (name, values.get(name), wanted))
        check(values.get("InputCommPorts", "")[:1] == "T", "COM1 is not an input port: %r"
              % values.get("InputCommPorts"))
        # The program opened the device at that speed (a pseudo-terminal keeps the speed it
        # is given; its frame is always eight bits without parity).
        wait_for("the device at %s baud" % SPEED, lambda: stty_speed(near) == SPEED, 20)

        # A GPS on the far end: the indicator turns green.
        terminal = os.open(far, os.O_WRONLY | os.O_NOCTTY)
        stop = threading.Event()

        def feed():
            while not stop.is_set():
                os.write(terminal, rmc())
                time.sleep(0.5)

        feeder = threading.Thread(target=feed, daemon=True)
        feeder.start()
        try:
            wait_for("the indicator to turn green",
                     lambda: box_of(shot(x, out_dir, "fix"), GREEN, first.size[0] * 3 // 4), 60)
            fixed = shot(x, out_dir, "fix")
            check(fixed.crop(sog).tobytes() != first.crop(sog).tobytes(), "the SOG pane did not change with the fix")
        finally:
            stop.set()
            feeder.join()
            os.close(terminal)

        # Silent: within two cycles of the main timer the indicator is red and SOG reads N/A.
        wait_for("the indicator to turn red",
                 lambda: box_of(shot(x, out_dir, "silent"), RED, first.size[0] * 3 // 4), 45)
        wait_for("the SOG pane to read as before any fix",
                 lambda: shot(x, out_dir, "silent").crop(sog).tobytes() == first.crop(sog).tobytes(), 20)

        close(x, app, window)
    print("ok: COM1 on %s at %s %s from the Ports page, the fix green, silent: red and SOG N/A" % (near, SPEED, FRAME))
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1], sys.argv[2]))
    except Failure as e:
        print("FAIL: %s" % e)
        sys.exit(1)
