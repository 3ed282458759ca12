#!/usr/bin/python3
"""A batch of charts installed as copies in the real program, one of them of a projection
the program does not draw, under Xvfb and openbox with a fresh HOME whose chart directory
holds 11361_2, 14988_2 (Lambert) and SanDiego_2. After the start (tips closed, the
plotting grid opened), Helmora > Install Chart... lists the three; "Make a Copy" is chosen
(Alt+U, then Down: the two choices share Alt+C with Cancel), Select All and Install. The
Lambert chart, second of the three, is refused with "Incorrect Chart Projection" (its
screenshot shows the box naming 14988_2.KAP); OK, and the third installs too. The chart
folder then holds the two copies and nothing of the refused one, and the database the
grid and the two charts, before and after Alt+F4 ends the run. Screenshots of each step
are saved.

Usage: e2e_helmora_install_batch.py HELMORA FIXTURES_DIR SCREENSHOT_DIR
"""
import os
import sys

from xsession import Failure, XSession, run_test
import e2e_helmora as h
from e2e_helmora import check

CHARTS = ["11361_2.KAP", "14988_2.KAP", "SanDiego_2.KAP"]
INSTALLED = ["11361_2.KAP", "SanDiego_2.KAP"]


def check_installed(database, copies):
    names = h.names_in(database)
    check(len(names) == 3 and names[0] == "<Grid> - Plotting Grid"
          and names[1].startswith("11361_2 - ") and names[2].startswith("SanDiego_2 - "),
          "the database holds %s" % names)
    left = sorted(os.listdir(copies))
    check(left == INSTALLED, "the chart folder holds %s (the refused copy must be gone)" % left)


def shot(x, shots, name):
    path = os.path.join(shots, name)
    x.tool("xdotool", "sleep", "0.7")
    x.tool("import", "-window", "root", path)
    return path


def install_batch(x, window, shots, database, copies):
    h.activate(x, window)
    h.key(x, "alt+h", "i")
    installer = h.wait_for("the Chart Installer", lambda: h.named(x, "Chart Installer"), 20)
    h.activate(x, installer)
    # The first choice takes the focus, the arrow moves to the second and chooses it.
    h.key(x, "alt+u", "Down")
    shot(x, shots, "installer-copy-chosen.png")
    h.key(x, "alt+s", "alt+i")
    box = h.wait_for("the projection's refusal", lambda: h.named(x, "Incorrect Chart Projection"), 60)
    shot(x, shots, "projection-refused.png")
    check(h.named(x, "Chart Installer"), "the installer closed at the refusal")
    h.activate(x, box)
    h.key(x, "Return")
    h.wait_for("the Chart Installer to close", lambda: not h.named(x, "Chart Installer"), 120)
    check(not h.named(x, "Incorrect Chart Projection"), "a second refusal was shown")
    shot(x, shots, "installed.png")
    check_installed(database, copies)


def main(helmora, fixtures, shots):
    sources = h.noaa_fixtures(fixtures, CHARTS)
    if not sources:
        return
    os.makedirs(shots, exist_ok=True)
    with XSession() as x:
        try:
            app, window, chart_dir = h.start_on_the_grid(x, helmora, sources)
            database = os.path.join(chart_dir, "chartman.dat")
            copies = os.path.join(chart_dir, "noaarast")
            install_batch(x, window, shots, database, copies)
        except Failure:
            x.tool("import", "-window", "root", os.path.join(shots, "failed.png"), check=False)
            raise
        h.end_run(x, app, window)
        check_installed(database, copies)
    print("helmora install batch: 14988_2 refused by its projection, 11361_2 and SanDiego_2 copied and "
          "installed, no copy of the refused chart left; screenshots in %s" % shots)


if __name__ == "__main__":
    run_test(main, sys.argv[1], sys.argv[2], sys.argv[3])
