#!/usr/bin/python3
"""The PlanBook under Xvfb and openbox: with a chart window open, Alt+W then P opens the
PlanBook and the main window's title reads "Helmora - PlanBook"; its Helmora menu's
"&Close Plan Book" (Alt+H then C) closes it and the title names the chart window again.
A screenshot of the open PlanBook is kept for a human look (not checked).

Usage: e2e_planbook.py PROBE SCREENSHOT  (the planbook_probe program, the PNG to write)
"""
import os
import sys
import time

from xsession import Failure, XSession, run_test

CHART_TITLE = "Helmora - <Grid> - 1:2500 (1:2500)  Plotting Grid"


def check(condition, message):
    if not condition:
        raise Failure(message)


def title(x, window):
    out = x.tool("xprop", "-id", window, "WM_NAME").strip()
    # WM_NAME(UTF8_STRING) = "..."
    return out.split("=", 1)[1].strip().strip('"') if "=" in out else out


def wait_title(x, window, wanted, timeout=10.0):
    end = time.time() + timeout
    seen = None
    while time.time() < end:
        seen = title(x, window)
        if seen == wanted:
            return
        time.sleep(0.2)
    raise Failure("title %r, expected %r" % (seen, wanted))


def main(probe_path, screenshot):
    with XSession() as x:
        probe = x.start_program([probe_path], name="^Helmora", interactive=True)
        probe.expect("ready", what="the probe to start")
        window = probe.window
        x.tool("xdotool", "windowactivate", "--sync", window, check=False)
        wait_title(x, window, CHART_TITLE)

        x.keys("alt+w")
        x.tool("xdotool", "sleep", "0.4")
        x.keys("p")
        probe.expect("command 32876", what="the PlanBook command")
        wait_title(x, window, "Helmora - PlanBook")
        x.tool("xdotool", "sleep", "0.5")
        os.makedirs(os.path.dirname(screenshot), exist_ok=True)
        x.tool("import", "-window", "root", screenshot)

        x.tool("xdotool", "windowactivate", "--sync", window, check=False)
        x.keys("alt+h")
        x.tool("xdotool", "sleep", "0.4")
        x.keys("c")
        probe.expect("command 57602", what="Close Plan Book")
        wait_title(x, window, CHART_TITLE)
        probe.send("quit")
    print("planbook: opened from the Window menu, titled, closed from its Helmora menu")


if __name__ == "__main__":
    run_test(main, sys.argv[1], sys.argv[2])
