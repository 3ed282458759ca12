#!/usr/bin/python3
"""A GPS that falls silent and comes back while its box is open, in the real program under Xvfb
and openbox. COM1 is an input port on a socat pseudo-terminal and "Automatically turn on the
Simulator" is on. RMC sentences (python3-nmea2, 47 30.000 N, 6.2 knots north) turn the indicator
green; the GPS falls silent, the boat goes to dead reckoning and the "No GPS" box comes up.
Nobody answers it: the Boat pane follows the dead reckoning, then shows, pixel for pixel, the
first fix's position again once the GPS sends it again, and the box goes by itself, with "GPS
Information Received" in its place. Nobody answers that one either: fixes 6' further north move
the Boat pane while it is up. COM2 is an autopilot port on a second pseudo-terminal sending GLL:
every position dead reckoning gives, from the first, lies where the last fix plus 6.2 knots times
the time since it puts the boat, and the SOG and COG panes show, pixel for pixel, the speed and
course reckoned on.

Usage: e2e_helmora_nogps.py HELMORA SCREENSHOT_DIR
"""
import os
import select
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
        self.last_sent = None  # the moment of the last fix written
        self.stop = threading.Event()
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        while not self.stop.is_set():
            latitude = self.latitude
            if latitude:
                os.write(self.terminal, rmc(latitude))
                self.last_sent = time.monotonic()
            time.sleep(0.5)

    def close(self):
        self.stop.set()
        self.thread.join()
        os.close(self.terminal)


class Autopilot:
    """The far end of the autopilot port: each valid GLL the program sends, as the moment it
    came and its latitude's minutes past 47 degrees."""

    def __init__(self, path):
        self.terminal = os.open(path, os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
        self.positions = []
        self.lock = threading.Lock()
        self.stop = threading.Event()
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        pending = b""
        while not self.stop.is_set():
            if not select.select([self.terminal], [], [], 0.2)[0]:
                continue
            try:
                pending += os.read(self.terminal, 4096)
            except BlockingIOError:
                continue
            *lines, pending = pending.split(b"\n")
            now = time.monotonic()
            for line in lines:
                try:
                    msg = pynmea2.parse(line.decode("ascii", "replace").strip())
                except pynmea2.ParseError:
                    continue
                if isinstance(msg, pynmea2.GLL) and msg.status == "A" and msg.lat[:2] == "47":
                    with self.lock:
                        self.positions.append((now, float(msg.lat[2:])))

    def since(self, moment):
        with self.lock:
            return [p for p in self.positions if p[0] > moment]

    def close(self):
        self.stop.set()
        self.thread.join()
        os.close(self.terminal)


SPEED_KNOTS = 6.2


def main(helmora, out_dir):
    os.makedirs(out_dir, exist_ok=True)
    with XSession() as x:
        near, far = gps_terminals(x)
        pilot_near, pilot_far = gps_terminals(x, "autopilot")
        # COM2 sends GLL (bit 9 of the sentence mask) once a second.
        write_settings(x.home, near, "StartDRIfNoGPS=T\nAutopilotCommPorts=FT\nAutopilotStringsToSend=0x200\n",
                       "COM2Device=%s\n" % pilot_near)
        autopilot = Autopilot(pilot_far)

        app, window = start(x, helmora, open_chart=True)
        first = screenshot(x, os.path.join(out_dir, "helmora-nogps-start.png"))
        column_x = first.size[0] * 3 // 4
        indicator = box_of(first, RED, column_x)
        check(indicator is not None, "no red indicator in the right-hand column")

        def panes(name):
            seen = blocks(screenshot(x, os.path.join(out_dir, "helmora-nogps-%s.png" % name)), indicator)
            check(seen is not None, "no column of panes in the %s screenshot" % name)
            return seen

        def boat_pane(name):
            return panes(name)["Boat"]

        gps = Gps(far)
        first_reckoned = None
        try:
            gps.latitude = "4730.000"
            wait_for("the indicator to turn green",
                     lambda: box_of(screenshot(x, os.path.join(out_dir, "helmora-nogps-fix.png")), GREEN,
                                    column_x), 60)
            fixed = panes("fix")
            at_fix = fixed["Boat"]
            gps.latitude = None
            wait_for("the No GPS box", lambda: named(x, "No GPS"), 45)

            # Dead reckoning moves the boat on with the box open, by the speed times the time
            # since the last fix, from its first step on.
            wait_for("the Boat pane to follow dead reckoning with the box open",
                     lambda: boat_pane("reckoned") != at_fix, 30)
            last_fix = gps.last_sent

            def reckoned_positions():
                moved = [p for p in autopilot.since(last_fix) if p[1] > 30.0]
                return moved if len(moved) >= 3 else None

            reckoned = wait_for("three positions of dead reckoning on the autopilot port", reckoned_positions, 20)
            for k, (moment, minutes) in enumerate(reckoned):
                expected = 30.0 + SPEED_KNOTS * (moment - last_fix) / 3600.0
                check(abs(minutes - expected) <= 0.02,
                      "dead-reckoning position %d, %.1f s after the last fix: 47 %.4f N, expected 47 %.4f N"
                      % (k + 1, moment - last_fix, minutes, expected))
            first_reckoned = "first dead-reckoning position 47 %.4f N, %.1f s after the last fix" % (
                reckoned[0][1], reckoned[0][0] - last_fix)
            # What it reckons on is shown as the speed and course of the fixes were.
            wait_for("the SOG and COG panes to show the speed and course reckoned on",
                     lambda: all(panes("reckoned-motion")[p] == fixed[p] for p in ("SOG", "COG")), 10)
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
        autopilot.close()
    print("ok: with the No GPS box open the boat followed dead reckoning at 6.2 knots from the last fix (%s), "
          "then the returning fix, and the box closed itself; the boat went on with the fixes with GPS "
          "Information Received up" % first_reckoned)


if __name__ == "__main__":
    run_test(main, sys.argv[1], sys.argv[2])
