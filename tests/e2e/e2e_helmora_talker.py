#!/usr/bin/python3
"""A receiver that changes its talker, in the real program under Xvfb and openbox, with COM1
an input port on a socat pseudo-terminal and no device list (as at every start): RMC
sentences (python3-nmea2) as $GP... at 3.1 knots, 200 degrees, 47 31.000 N 122 16.000 W turn
the fix indicator green; then the same receiver sends $GN... at 6.2 knots, 123 degrees,
47 30.000 N 122 15.000 W for six seconds and falls silent. The Boat, SOG and COG panes hold
exactly the blocks of pixels that console_probe paints for that second fix: the GN sentences
were taken at once, not refused as another device's for the ten seconds of its time-out
(which would outlast them).

Usage: e2e_helmora_talker.py HELMORA CONSOLE_PROBE SCREENSHOT_DIR
"""
import os
import sys
import threading
import time

import pynmea2
from PIL import Image

from e2e_console import GREEN, box_of, screenshot
from e2e_helmora import wait_for
from e2e_helmora_console import PANES, blocks, end, start_with_gps
from xsession import Failure, XSession, run_test

GN_SECONDS = 6.0


def rmc(talker, lat, lon, knots, course):
    """An RMC of now; the second fix is the one console_probe is given."""
    now = time.gmtime()
    fields = (time.strftime("%H%M%S", now), "A", lat, "N", lon, "W", knots, course,
              time.strftime("%d%m%y", now), "", "")
    return (str(pynmea2.RMC(talker, "RMC", fields)) + "\r\n").encode()


def main(helmora, probe, out_dir):
    os.makedirs(out_dir, exist_ok=True)
    with XSession() as x:
        expected, far, app, window, _, column_x, _ = start_with_gps(x, helmora, probe, out_dir, "talker")

        terminal = os.open(far, os.O_WRONLY | os.O_NOCTTY)
        try:
            # GP until the panes show its fix (the port may open after the first lines).
            def gp_shown():
                os.write(terminal, rmc("GP", "4731.000", "12216.000", "3.1", "200.0"))
                shot = screenshot(x, os.path.join(out_dir, "helmora-talker-gp.png"))
                box = box_of(shot, GREEN, column_x)
                seen = blocks(shot, box) if box else None
                return seen is not None and seen["SOG"] != expected["SOG"] and seen["Boat"] != expected["Boat"]

            wait_for("the panes to show the GP fix", gp_shown, 90)

            # The same receiver as GN, twice a second for a few seconds, then silent.
            stop = threading.Event()

            def feed_gn():
                ends = time.monotonic() + GN_SECONDS
                while not stop.is_set() and time.monotonic() < ends:
                    os.write(terminal, rmc("GN", "4730.000", "12215.000", "6.2", "123.0"))
                    time.sleep(0.5)

            feeder = threading.Thread(target=feed_gn, daemon=True)
            switched = time.monotonic()
            feeder.start()
            try:
                # What GN gave stays shown until the expiry pass, 15 s or more after its last
                # sentence: the wait ends well inside that.
                def gn_shown():
                    shot = screenshot(x, os.path.join(out_dir, "helmora-talker-gn.png"))
                    box = box_of(shot, GREEN, column_x)
                    return (blocks(shot, box) if box else None) == expected

                try:
                    wait_for("the panes to show the GN fix", gn_shown, 15)
                except Failure:
                    shot = Image.open(os.path.join(out_dir, "helmora-talker-gn.png")).convert("RGB")
                    box = box_of(shot, GREEN, column_x)
                    seen = (blocks(shot, box) if box else None) or {}
                    raise Failure("%.1f s after the switch to GN the panes differ from the probe's: %s" %
                                  (time.monotonic() - switched,
                                   [name for _, name in PANES if seen.get(name) != expected[name]]))
                after = time.monotonic() - switched
            finally:
                stop.set()
                feeder.join()
        finally:
            os.close(terminal)
        end(x, app, window)
    print("ok: GP, then GN from the same port: the console showed the GN fix %.1f s after the switch" % after)


if __name__ == "__main__":
    run_test(main, sys.argv[1], sys.argv[2], sys.argv[3])
