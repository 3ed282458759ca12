#!/usr/bin/python3
"""A GPS that falls silent and comes back while its box is open, in the real program under Xvfb
and openbox. COM1 is an input port on a socat pseudo-terminal and "Automatically turn on the
Simulator" is on. RMC sentences (python3-nmea2, 47 30.000 N, 6.2 knots north) turn the indicator
green; the GPS falls silent, the boat goes to dead reckoning and the "No GPS" box comes up.
Nobody answers it: the Boat pane follows the dead reckoning, then shows, pixel for pixel, the
first fix's position again once the GPS sends it again, and the box goes by itself, with "GPS
Information Received" in its place. Nobody answers that one either: fixes 6' further north move
the Boat pane while it is up.

Usage: e2e_helmora_nogps.py HELMORA SCREENSHOT_DIR
"""
import os
import sys
import threading
import time

import pynmea2

from e2e_console import GREEN, RED, box_of, screenshot
from e2e_helmora import check, end_run, named, wait_for
from e2e_helmora_console import blocks, gps_terminals, start, write_settings
from xsession import XSession, run_test


def rmc(latitude):
    now = time.gmtime()
    fields = (time.strftime("%H%M%S", now), "A", latitude, "N", "12215.000", "W", "6.2", "000.0",
              time.strftime("%d%m%y", now), "", "")
    return (str(pynmea2.RMC("GP", "RMC", fields)) + "\r\n").encode()


class Gps:
    """The far end of the pseudo-terminal: one RMC at the latitude set, every half second,
    while it talks."""

    def __init__(self, path):
        self.terminal = os.open(path, os.O_WRONLY | os.O_NOCTTY)
        self.latitude = None
        self.stop = threading.Event()
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        while not self.stop.is_set():
            latitude = self.latitude
            if latitude:
                os.write(self.terminal, rmc(latitude))
            time.sleep(0.5)

    def close(self):
        self.stop.set()
        self.thread.join()
        os.close(self.terminal)


def main(helmora, out_dir):
    os.makedirs(out_dir, exist_ok=True)
    with XSession() as x:
        near, far = gps_terminals(x)
        write_settings(x.home, near, "StartDRIfNoGPS=T\n")

        app, window = start(x, helmora, open_chart=True)
        first = screenshot(x, os.path.join(out_dir, "helmora-nogps-start.png"))
        column_x = first.size[0] * 3 // 4
        indicator = box_of(first, RED, column_x)
        check(indicator is not None, "no red indicator in the right-hand column")

        def boat_pane(name):
            seen = blocks(screenshot(x, os.path.join(out_dir, "helmora-nogps-%s.png" % name)), indicator)
            check(seen is not None, "no column of panes in the %s screenshot" % name)
            return seen["Boat"]

        gps = Gps(far)
        try:
            gps.latitude = "4730.000"
            wait_for("the indicator to turn green",
                     lambda: box_of(screenshot(x, os.path.join(out_dir, "helmora-nogps-fix.png")), GREEN,
                                    column_x), 60)
            at_fix = boat_pane("fix")
            gps.latitude = None
            wait_for("the No GPS box", lambda: named(x, "No GPS"), 45)

            # Dead reckoning moves the boat on with the box open.
            wait_for("the Boat pane to follow dead reckoning with the box open",
                     lambda: boat_pane("reckoned") != at_fix, 30)
            check(named(x, "No GPS"), "the No GPS box closed with no fix")

            # The GPS back at the first fix's position while the box is open: the boat is put
            # there (dead reckoning never would), and the box goes by itself.
            gps.latitude = "4730.000"
            wait_for("the Boat pane to show the fix with the box open", lambda: boat_pane("back") == at_fix, 20)
            wait_for("the No GPS box to close itself", lambda: not named(x, "No GPS"), 10)
            received = wait_for("the GPS Information Received box",
                                lambda: named(x, "GPS Information Received"), 10)

            # Dead reckoning is off: fixes 6' north move the boat while that box stands unanswered.
            gps.latitude = "4736.000"
            wait_for("the Boat pane to move with the fixes", lambda: boat_pane("north") != at_fix, 20)
            check(named(x, "GPS Information Received") == received,
                  "the GPS Information Received box is no longer up")
        finally:
            gps.close()
        end_run(x, app, window)
    print("ok: with the No GPS box open the boat followed dead reckoning, then the returning fix, and the "
          "box closed itself; the boat went on with the fixes with GPS Information Received up")


if __name__ == "__main__":
    run_test(main, sys.argv[1], sys.argv[2])
