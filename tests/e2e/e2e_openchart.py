#!/usr/bin/python3
"""The Open Chart dialog under a real X server: a fresh HOME whose chart directory's
noaarast/ folder holds copies of three real charts as .eap files, which the first start
installs with their QuickViews; the dialog lists them with the plotting grid, the keyboard
picks 11361_3 and Enter presses OK; its window opens with the chart's name as its title.
Screenshots of the dialog and of the result are saved.

Usage: e2e_openchart.py PROBE FIXTURES_DIR OUTPUT_DIR  (the openchart_probe program)
"""
import os
import re
import sys

from xsession import Failure, XSession, run_test

CHARTS = ["11361_2", "11361_3", "12205_7"]


def check(condition, message):
    if not condition:
        raise Failure(message)


def main(probe_path, fixtures, output):
    noaa = os.path.join(os.environ.get("HELMORA_FIXTURES") or fixtures, "charts", "noaa")
    if not all(os.path.exists(os.path.join(noaa, c + ".KAP")) for c in CHARTS):
        print("SKIPPED: the charts %s are not in %s" % (CHARTS, noaa))
        return
    os.makedirs(output, exist_ok=True)
    with XSession() as x:
        chart_dir = os.path.join(x.home, "charts")
        os.makedirs(os.path.join(chart_dir, "noaarast"))
        for c in CHARTS:
            # An .eap file is the KAP file with the two 16-bit halves of its trailer exchanged.
            with open(os.path.join(noaa, c + ".KAP"), "rb") as f:
                data = f.read()
            with open(os.path.join(chart_dir, "noaarast", c + ".eap"), "wb") as f:
                f.write(data[:-4] + data[-2:] + data[-4:-2])
        probe = x.start_program([probe_path, chart_dir], name="^Open Chart$", interactive=True)
        probe.expect("ready", what="the probe to start")
        dialog = probe.window
        name = x.tool("xprop", "-id", dialog, "WM_NAME")
        check('"Open Chart"' in name, "unexpected dialog title: %s" % name.strip())
        x.tool("xdotool", "windowactivate", "--sync", dialog)
        x.tool("xdotool", "sleep", "0.5")
        x.tool("import", "-window", "root", os.path.join(output, "dialog.png"))

        # The list has the focus on its first row, 11361_2; the next is 11361_3.
        x.keys("Down")
        x.tool("xdotool", "sleep", "0.3")
        x.keys("Return")
        opened = probe.expect("opened ", what="a chart window to open")
        check(opened.startswith("opened 11361_3 - "), "opened the wrong chart: %s" % opened)
        window = x.tool("xdotool", "search", "--sync", "--onlyvisible", "--name", "^11361_3 - ").split()[0]
        title = x.tool("xprop", "-id", window, "WM_NAME")
        check(re.search(r'"11361_3 - [^"]*"', title), "unexpected window title: %s" % title.strip())
        x.tool("xdotool", "sleep", "0.5")
        x.tool("import", "-window", "root", os.path.join(output, "opened.png"))
        probe.send("quit")
        probe.process.wait(timeout=10)
        check(probe.process.returncode == 0, "the probe ended with %s" % probe.process.returncode)
    print("openchart: 11361_3 chosen from the keyboard and opened; screenshots in", output)


if __name__ == "__main__":
    run_test(main, sys.argv[1], sys.argv[2], sys.argv[3])
