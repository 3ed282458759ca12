#!/usr/bin/python3
"""Installing and uninstalling charts as a sailor does, under Xvfb and openbox with a fresh HOME whose chart directory holds copies of two NOAA charts: Install
Chart... lists both (the chart directory is the first source); Browse... opens "Select
Directory" and Escape leaves the source as it was; Select All and Install put both in the
chart database. Uninstall Chart... lists both; one is uninstalled (Yes to "Remove Chart"),
and the database then holds only the other. Screenshots of both dialogs are saved.

The main frame has no menu yet: the probe stands in for it and runs the dialogs as the
Install Chart... and Uninstall Chart... commands do, through the chart manager.

Usage: e2e_install.py PROBE FIXTURES_DIR SCREENSHOT_DIR  (the install_probe program)
"""
import os
import shutil
import subprocess
import sys
import time

from xsession import Failure, XSession, run_test

CHARTS = ["11361_2.KAP", "11361_3.KAP"]
SHOTS = None
HERE = os.path.dirname(os.path.abspath(__file__))
DECODER = os.path.join(HERE, "..", "charts", "tools", "chart_records_decode.py")


def check(condition, message):
    if not condition:
        raise Failure(message)


def names_in(database):
    import json
    out = subprocess.run(["/usr/bin/python3", DECODER, database], capture_output=True, text=True)
    check(out.returncode == 0, "the database does not decode: %s" % out.stderr)
    return [r["fields"]["name"] for r in json.loads(out.stdout)["records"]]


def wait_window(x, name, timeout=20):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        out = x.tool("xdotool", "search", "--onlyvisible", "--name", name, check=False)
        if out.strip():
            return out.split()[0]
        time.sleep(0.2)
    if SHOTS:
        x.tool("import", "-window", "root", os.path.join(SHOTS, "failed.png"), check=False)
    raise Failure("no window named %s" % name)


def window_gone(x, name, timeout=10):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        out = x.tool("xdotool", "search", "--onlyvisible", "--name", name, check=False)
        if not out.strip():
            return True
        time.sleep(0.2)
    return False


def main(probe_path, fixtures, shots):
    root = os.environ.get("HELMORA_FIXTURES") or fixtures
    sources = [os.path.join(root, "charts", "noaa", name) for name in CHARTS]
    if not all(os.path.exists(p) for p in sources):
        print("SKIPPED: the NOAA fixtures are not found under %s" % root)
        return
    os.makedirs(shots, exist_ok=True)
    global SHOTS
    SHOTS = shots
    with XSession() as x:
        chart_dir = os.path.join(x.env["XDG_DATA_HOME"], "helmora", "Charts")
        os.makedirs(chart_dir)
        for p in sources:
            shutil.copy(p, chart_dir)
        database = os.path.join(chart_dir, "chartman.dat")
        probe = x.start_program([probe_path], name="^Install Probe$", interactive=True)
        probe.expect("ready", what="the probe to start")

        def records():
            probe.send("records")
            out = []
            while True:
                line = probe.expect(lambda l: l.startswith("record ") or l == "ok records", what="the records")
                if line == "ok records":
                    return out
                out.append(line[len("record "):])

        check(len(records()) == 1, "a fresh chart directory holds only the grid")
        probe.send("install")
        installer = wait_window(x, "^Chart Installer$")
        x.tool("xdotool", "sleep", "1")
        x.tool("import", "-window", "root", os.path.join(shots, "install-listed.png"))
        # Browse..., then Escape: the chooser goes and nothing changes.
        x.tool("xdotool", "windowactivate", "--sync", installer)
        x.keys("alt+b")
        chooser = wait_window(x, "^Select Directory$")
        x.tool("xdotool", "windowactivate", "--sync", chooser)
        x.keys("Escape")
        check(window_gone(x, "^Select Directory$"), "Select Directory stays open after Escape")
        x.tool("xdotool", "windowactivate", "--sync", installer)
        x.keys("alt+s", "alt+i", delay=0.3)
        probe.expect("ok install", timeout=90, what="the installer to close")
        names = records()
        check(len(names) == 3, "installed: %s" % names)
        check(any("11361_2" in n for n in names) and any("11361_3" in n for n in names),
              "both charts installed: %s" % names)
        check(names_in(database) == names, "the database holds %s" % names_in(database))

        probe.send("uninstall")
        uninstall = wait_window(x, "^Uninstall Chart$")
        x.tool("xdotool", "sleep", "1")
        x.tool("import", "-window", "root", os.path.join(shots, "uninstall-listed.png"))
        # The first chart is selected: Uninstall, then Yes.
        x.tool("xdotool", "windowactivate", "--sync", uninstall)
        x.keys("alt+u")
        question = wait_window(x, "^Remove Chart$")
        x.tool("xdotool", "windowactivate", "--sync", question)
        x.keys("alt+y")
        check(window_gone(x, "^Remove Chart$"), "the question stays open")
        x.tool("xdotool", "sleep", "1")
        x.tool("import", "-window", "root", os.path.join(shots, "uninstall-after.png"))
        x.tool("xdotool", "windowactivate", "--sync", uninstall)
        x.keys("alt+d")
        probe.expect("ok uninstall", timeout=30, what="the uninstall dialog to close")
        left = records()
        check(len(left) == 2 and any("11361_3" in n for n in left), "after the uninstall: %s" % left)
        check(not os.path.exists(os.path.join(chart_dir, "noaarast", "11361_2.KAP")), "the copy stays")
        check(os.path.exists(os.path.join(chart_dir, "11361_2.KAP")), "the source file went")
        probe.send("quit")
        deadline = time.monotonic() + 30
        while probe.process.poll() is None and time.monotonic() < deadline:
            time.sleep(0.2)
        check(probe.process.returncode == 0, "the probe ended with %s" % probe.process.returncode)
        # The database is written when the program ends.
        check(names_in(database) == left, "the database after the end: %s" % names_in(database))
    print("install: both charts installed, one uninstalled; screenshots in", shots)


if __name__ == "__main__":
    run_test(main, sys.argv[1], sys.argv[2], sys.argv[3])
