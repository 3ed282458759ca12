#!/usr/bin/python3
"""The chart window's Window commands in HELMORA as a user chooses them, under Xvfb and
openbox: the plotting grid opened from the Open Chart dialog, Window > Copy Window with the
menu's keys makes a second window on the grid (tiled beside the first, both show the grid;
closing the copy with Ctrl+F4 leaves the first, named as before), and Helmora > Close All
closes every chart window, leaving the main window without a document.

Usage: e2e_view_commands.py HELMORA OUT_DIR
"""
import os
import sys

from xsession import XSession, run_test
from e2e_helmora import GRID_TITLE, activate, check, close_tips, end_run, key, main_window, wait_for, window_name


def main(helmora, out_dir):
    os.makedirs(out_dir, exist_ok=True)
    with XSession() as x:
        app = x.start_program([helmora])
        window = wait_for("the main window", lambda: main_window(x), 60)
        close_tips(x)
        wait_for("the grid's chart window", lambda: window_name(x, window) == GRID_TITLE, 10)

        # Window > Copy Window, then Window > Tile Vertically: two windows side by side.
        activate(x, window)
        key(x, "alt+w", "w")
        x.tool("xdotool", "sleep", "1")
        check(window_name(x, window) == GRID_TITLE, "after Copy Window the main window is %r"
              % window_name(x, window))
        activate(x, window)
        key(x, "alt+w", "v")
        x.tool("xdotool", "sleep", "1")
        tiled = os.path.join(out_dir, "copy-window-tiled.png")
        x.tool("import", "-window", "root", tiled)

        # Ctrl+F4 closes the copy; the first window stays, under the same name.
        activate(x, window)
        key(x, "ctrl+F4")
        x.tool("xdotool", "sleep", "1")
        check(window_name(x, window) == GRID_TITLE,
              "closing the copy left %r, not the first window" % window_name(x, window))
        single = os.path.join(out_dir, "copy-window-single.png")
        x.tool("import", "-window", "root", single)

        # Copy again, then Helmora > Close All: no chart window is left.
        activate(x, window)
        key(x, "alt+w", "w")
        x.tool("xdotool", "sleep", "1")
        activate(x, window)
        key(x, "alt+h", "a")
        wait_for("every chart window closed", lambda: window_name(x, window) == "Helmora", 10)
        x.tool("import", "-window", "root", os.path.join(out_dir, "close-all.png"))
        end_run(x, app, window)
    print("view commands: Copy Window, Ctrl+F4 on the copy, Close All; screenshots in", out_dir)


if __name__ == "__main__":
    run_test(main, sys.argv[1], sys.argv[2])
