#!/usr/bin/python3
"""Windows of the real program come up where they can be seen, under Xvfb and openbox at
1280 x 1024 with a fresh HOME: the first run's quick-start help is a transient of the
maximised main window and stacked above it; the PlanBook opens wholly inside the MDI client
at its next cascade position (one title bar down and right of the corner, the grid's window
being the first child), is dragged by its title bar, closed through its menu and comes back
where it was dragged; and the property-sheet frame's position stored at the end of the run is
the lower-left corner of the maximised main window, not of the window it had before the
window manager maximised it. Screenshots of each step are kept for a human look.

Usage: e2e_helmora_windows.py HELMORA OUTPUT_DIR
"""
import os
import re
import sys

from PIL import Image

from xsession import XSession, run_test
from e2e_helmora import (activate, check, close_tips, end_run, geometry, key, main_window, maximised, named,
                         settings, wait_for, window_name)

# Below the main window's menu bar and toolbars: the MDI client and the console.
CLIENT_TOP = 62
# The PlanBook's frame width (its sheet and border) at the program's default font.
MIN_PLANBOOK_WIDTH = 500
DRAG = (300, 200)


def shot(x, out_dir, name):
    path = os.path.join(out_dir, name)
    x.tool("import", "-window", "root", path)
    return path


def active_title_bar(path):
    """The active MDI child's title bar (the style's highlight blue) below the toolbars: its
    left, top and right in screen pixels, or None. The main window's own title bar (the
    window manager's, a paler blue) is above CLIENT_TOP."""
    img = Image.open(path).convert("RGB")
    w, h = img.size
    px = img.load()

    def blue_xs(y):
        return [x for x in range(w) if px[x, y][2] - px[x, y][0] > 120 and px[x, y][2] > 150]

    for y in range(CLIENT_TOP, h - 6):
        xs = blue_xs(y)
        if len(xs) < 200:
            continue
        # The rows under the top edge: the caption's text and buttons break a single row.
        left, right = min(xs), max(xs)
        for below in range(y + 1, y + 6):
            more = blue_xs(below)
            if more:
                left, right = min(left, min(more)), max(right, max(more))
        return left, y, right
    return None


def stacking(x):
    out = x.tool("xprop", "-root", "_NET_CLIENT_LIST_STACKING", check=False)
    return [int(v, 16) for v in re.findall(r"0x[0-9a-fA-F]+", out)]


def open_planbook(x, window):
    activate(x, window)
    key(x, "alt+w", "p")
    wait_for("the PlanBook", lambda: window_name(x, window) == "Helmora - PlanBook", 10)
    x.tool("xdotool", "sleep", "1")


def main(helmora, out_dir):
    os.makedirs(out_dir, exist_ok=True)
    with XSession() as x:
        app = x.start_program([helmora])
        window = wait_for("the main window", lambda: main_window(x), 60)
        wait_for("the main window maximised", lambda: maximised(x, window), 20)

        # The quick start of the first run: a transient of the main window, above it.
        help_window = wait_for("the quick-start help", lambda: named(x, "Helmora Help"), 30)
        transient = x.tool("xprop", "-id", help_window, "WM_TRANSIENT_FOR", check=False)
        match = re.search(r"window id # (0x[0-9a-fA-F]+)", transient)
        check(match and int(match.group(1), 16) == int(window), "the help is no transient of the main window: %r"
              % transient.strip())
        tips = wait_for("Helmora Tips", lambda: named(x, "Helmora Tips"), 30)
        x.tool("xdotool", "sleep", "0.5")
        order = stacking(x)
        check(int(help_window) in order and int(window) in order, "help or main window not stacked: %r" % order)
        check(order.index(int(help_window)) > order.index(int(window)), "the help is stacked under the main window")
        shot(x, out_dir, "quickstart.png")
        check(named(x, "Helmora Tips") == tips, "the tips went away")
        close_tips(x)  # and the help
        wait_for("the grid's window", lambda: (window_name(x, window) or "").startswith("Helmora - <Grid>"), 20)

        # The PlanBook: the second child of the MDI client, wholly shown.
        open_planbook(x, window)
        bar = active_title_bar(shot(x, out_dir, "planbook-opened.png"))
        check(bar, "no active child's title bar found under the toolbars")
        left, top, right = bar
        mx, my, mw, mh = geometry(x, window)
        check(right - left + 1 >= MIN_PLANBOOK_WIDTH, "only %d pixels of the PlanBook's title bar show (%d to %d)"
              % (right - left + 1, left, right))
        step = left - mx
        check(10 <= step <= 60, "the PlanBook's left edge at %d, not one title bar right of the client's" % left)
        check(right < mx + mw - 100, "the PlanBook reaches to %d, under the console" % right)

        # Dragged by its title bar, closed through its menu, opened again: where it was left.
        grab = (left + 120, top + 6)
        x.tool("xdotool", "mousemove", "--sync", str(grab[0]), str(grab[1]))
        x.tool("xdotool", "mousedown", "1")
        for i in range(1, 11):
            x.tool("xdotool", "mousemove", "--sync", str(grab[0] + DRAG[0] * i // 10),
                   str(grab[1] + DRAG[1] * i // 10))
            x.tool("xdotool", "sleep", "0.05")
        x.tool("xdotool", "mouseup", "1")
        x.tool("xdotool", "sleep", "0.5")
        dragged = active_title_bar(shot(x, out_dir, "planbook-dragged.png"))
        check(dragged and abs(dragged[0] - (left + DRAG[0])) <= 2 and abs(dragged[1] - (top + DRAG[1])) <= 2,
              "the drag left the PlanBook's title bar at %r, not %r" % (dragged, (left + DRAG[0], top + DRAG[1])))
        activate(x, window)
        key(x, "alt+h", "c")  # Helmora > Close Plan Book
        wait_for("the PlanBook to close", lambda: window_name(x, window) != "Helmora - PlanBook", 10)
        open_planbook(x, window)
        back = active_title_bar(shot(x, out_dir, "planbook-reopened.png"))
        check(back and abs(back[0] - dragged[0]) <= 1 and abs(back[1] - dragged[1]) <= 1,
              "the PlanBook came back at %r, not where it was dragged, %r" % (back, dragged))
        check(back[2] - back[0] + 1 >= MIN_PLANBOOK_WIDTH, "the reopened PlanBook is cut")

        end_run(x, app, window)
        _, values = settings(x)
        fields = [int(v) for v in values.get("PropertySheetPosition", "").split(",")]
        check(len(fields) == 5, "PropertySheetPosition %r" % values.get("PropertySheetPosition"))
        shown, sl, st, sr, sb = fields
        check(abs(sl - mx) <= 8, "the sheet's left %d is not the main window's %d" % (sl, mx))
        check(abs(sb - (my + mh)) <= 8 and sb <= x.size[1],
              "the sheet's bottom %d is not the maximised main window's %d" % (sb, my + mh))
        check(sr - sl > 100 and sb - st > 100, "the sheet's size %dx%d" % (sr - sl, sb - st))
    print("windows in helmora: quick start above the main window, PlanBook at its cascade position and back "
          "where it was dragged, property sheet at the maximised window's corner; screenshots in", out_dir)


if __name__ == "__main__":
    run_test(main, sys.argv[1], sys.argv[2])
