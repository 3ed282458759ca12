#!/usr/bin/python3
"""Starts of the real program that bring back what the last run left, under Xvfb and openbox at
1280 x 1024 with a fresh HOME whose chart folder holds two NOAA charts. The first run installs
them from the menu (without QuickViews), closes the plotting grid's window and opens 11361_2.
The settings then hold the main window maximised with a normal rectangle at the screen's very
top, smaller than the console needs. The second start comes back maximised, with the chart's
window where it was and no QuickView box; it opens the grid and 11361_3 maximised inside the
frame. The third start comes back maximised with the three windows, the maximised one covering
the frame's client area. The fourth, with the main window saved normal at the screen's top,
stands at that rectangle with its title bar moved onto the screen. The fifth finds 11361_2's
file gone and 11361_3's cut short: a box for each, the grid's window back (the main window
maximised again), and the run ends as usual. Screenshots of each start are kept.

Usage: e2e_helmora_restore.py HELMORA FIXTURES_DIR OUTPUT_DIR
"""
import os
import re
import shutil
import sys

from xsession import Failure, XSession, run_test
import e2e_helmora as h
from e2e_helmora_charts import install_from_menu
from e2e_helmora_windows import active_title_bar

CHARTS = ["11361_2.KAP", "11361_3.KAP"]
# Maximised, its normal rectangle at the screen's top-left corner and shorter than the console.
MAXIMISED_AT_TOP = "3,0,0,853,682"
NORMAL_AT_TOP = "1,0,0,900,960"
QUICKVIEW_BOX = "Load QuickView Error"


def chart_title(number):
    return lambda name: (name or "").startswith("Helmora - %s - " % number)


def shot(x, out_dir, name):
    path = os.path.join(out_dir, name)
    x.tool("xdotool", "sleep", "0.7")
    x.tool("import", "-window", "root", path)
    return path


def frame_top(x, window):
    """The top of the window manager's frame around the window (its title bar's top)."""
    out = x.tool("xprop", "-id", window, "_NET_FRAME_EXTENTS", check=False)
    match = re.search(r"=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)", out)
    h.check(match, "no frame extents on the main window: %r" % out)
    return h.geometry(x, window)[1] - int(match.group(3))


def open_chart(x, window, keys, number):
    """Helmora > Open Chart..., the keys typed into the dialog, Return; waits for the title."""
    h.activate(x, window)
    # The Helmora menu by a click on its title (Alt+H goes to the next of the two menus it
    # marks once the menu bar has been used), then its Open Chart item.
    mx, my, _, _ = h.geometry(x, window)
    x.tool("xdotool", "mousemove", "--sync", str(mx + 32), str(my + 10))
    x.tool("xdotool", "click", "1")
    x.tool("xdotool", "sleep", "0.3")
    h.key(x, "o")
    dialog = h.wait_for("the Open Chart dialog", lambda: h.named(x, "Open Chart"), 20)
    h.activate(x, dialog)
    for k in keys:
        if k.startswith("type:"):
            x.tool("xdotool", "type", "--delay", "60", k[5:])
        else:
            h.key(x, k)
    h.key(x, "Return")
    h.wait_for("the Open Chart dialog to close", lambda: not h.named(x, "Open Chart"), 20)
    h.wait_for("the main window named after %s" % number, lambda: chart_title(number)(h.window_name(x, window)), 30)


def start(x, helmora, active):
    """A later start: the tips closed, the saved windows back with `active` (a chart number)
    the current one, no QuickView box on the way. The program and its main window."""
    app = x.start_program([helmora])
    window = h.wait_for("the main window", lambda: h.main_window(x), 60)
    h.close_tips(x, open_chart=False)
    h.wait_for("the saved windows back, or a box",
               lambda: h.named(x, QUICKVIEW_BOX) or chart_title(active)(h.window_name(x, window)), 30)
    h.check(not h.named(x, QUICKVIEW_BOX), "a %s box at the start" % QUICKVIEW_BOX)
    # The window manager's answer to the start's requests comes within this second.
    x.tool("xdotool", "sleep", "1")
    h.check(not h.named(x, QUICKVIEW_BOX), "a %s box at the start" % QUICKVIEW_BOX)
    h.check(not h.named(x, "Open Chart"), "the Open Chart dialog opened over the saved windows")
    return app, window



def main(helmora, fixtures, out_dir):
    sources = h.noaa_fixtures(fixtures, CHARTS)
    if not sources:
        return
    os.makedirs(out_dir, exist_ok=True)
    with XSession() as x:
        chart_dir = os.path.join(x.env["XDG_DATA_HOME"], "helmora", "Charts")
        os.makedirs(chart_dir)
        for p in sources:
            shutil.copy(p, chart_dir)
        try:
            # 1. Two charts installed without QuickViews, the grid closed, 11361_2 opened.
            app = x.start_program([helmora])
            window = h.wait_for("the main window", lambda: h.main_window(x), 60)
            h.close_tips(x)
            h.wait_for("the grid's window", lambda: h.window_name(x, window) == h.GRID_TITLE, 20)
            install_from_menu(x, window, out_dir, os.path.join(chart_dir, "chartman.dat"))
            h.activate(x, window)
            h.key(x, "ctrl+F4")
            h.wait_for("the grid's window to close", lambda: h.window_name(x, window) == "Helmora", 20)
            # With no window open the dialog offers Open Maximized: Alt+M takes it off.
            open_chart(x, window, ["type:11361_2", "alt+m"], "11361_2")
            h.wait_for("the main window maximised", lambda: h.maximised(x, window), 10)
            first = shot(x, out_dir, "1-chart-opened.png")
            child = active_title_bar(first)
            h.check(child, "no chart window's title bar in the first run")
            mx, my, mw, mhgt = h.geometry(x, window)
            # A point of the frame's client area that the chart's window leaves bare.
            bare = (mx + 8, my + mhgt - 12)
            bare_colour = h.pixel(first, bare)
            h.end_run(x, app, window)
            path, _ = h.settings(x)
            h.set_setting(path, "WindowPosition", MAXIMISED_AT_TOP)

            # 2. Maximised, the chart's window where it was, no QuickView box.
            app, window = start(x, helmora, "11361_2")
            h.check(h.maximised(x, window), "the main window is not maximised after the start")
            h.check(h.geometry(x, window) == (mx, my, mw, mhgt), "the main window at %s, not %s"
                    % (h.geometry(x, window), (mx, my, mw, mhgt)))
            second = shot(x, out_dir, "2-maximised-one-window.png")
            back = active_title_bar(second)
            h.check(back and all(abs(a - b) <= 1 for a, b in zip(back, child)),
                    "the chart's window came back at %r, not %r" % (back, child))
            h.check(h.pixel(second, bare) == bare_colour, "the frame's client area is not as it was left")
            # The grid, then 11361_3 maximised inside the frame (Alt+M: Open Maximized).
            open_chart(x, window, ["type:<"], "<Grid>")
            open_chart(x, window, ["type:11361_3", "alt+m"], "11361_3")
            h.check(h.maximised(x, window), "the main window is no longer maximised")
            maximised_child = shot(x, out_dir, "2-three-windows.png")
            h.check(h.pixel(maximised_child, bare) != bare_colour, "11361_3 does not fill the frame's client area")
            h.end_run(x, app, window)

            # 3. Maximised with the three windows, 11361_3 maximised and current.
            app, window = start(x, helmora, "11361_3")
            h.check(h.maximised(x, window), "the main window is not maximised after the start with three windows")
            third = shot(x, out_dir, "3-maximised-three-windows.png")
            h.check(h.pixel(third, bare) != bare_colour, "11361_3 came back not maximised inside the frame")
            h.end_run(x, app, window)
            _, values = h.settings(x)
            h.check(values.get("WindowPosition", "").startswith("3,"),
                    "WindowPosition %r after a maximised run" % values.get("WindowPosition"))

            # 4. Normal, its rectangle at the screen's top: the title bar is moved onto the screen.
            h.set_setting(path, "WindowPosition", NORMAL_AT_TOP)
            app, window = start(x, helmora, "11361_3")
            h.check(not h.maximised(x, window), "the main window saved normal came back maximised")
            h.wait_for("the title bar on the screen", lambda: frame_top(x, window) >= 0, 10)
            gx, gy, gw, ghgt = h.geometry(x, window)
            h.check((gx, gw, ghgt) == (0, 900, 960), "the main window at %s, not at its rectangle 0, 900 x 960"
                    % ((gx, gy, gw, ghgt),))
            h.check(frame_top(x, window) == 0, "the frame's top at %d, not at the screen's top" % frame_top(x, window))
            fourth = shot(x, out_dir, "4-normal-three-windows.png")
            h.check(h.pixel(fourth, (gx + 8, gy + ghgt - 12)) != bare_colour,
                    "11361_3 came back not maximised inside the normal frame")
            h.end_run(x, app, window)

            # 5. 11361_2's file gone, 11361_3's cut short: a box names each, the grid comes back
            # (maximised again: the grid's window stands right of the normal frame's client area).
            h.set_setting(path, "WindowPosition", MAXIMISED_AT_TOP)
            os.remove(os.path.join(chart_dir, "11361_2.KAP"))
            cut = os.path.join(chart_dir, "11361_3.KAP")
            os.truncate(cut, os.path.getsize(cut) // 3)
            app = x.start_program([helmora])
            window = h.wait_for("the main window", lambda: h.main_window(x), 60)
            h.close_tips(x, open_chart=False)
            for caption in ("File Not Found", "Error Reading File"):
                box = h.wait_for("the %s box" % caption, lambda: h.named(x, caption), 30)
                shot(x, out_dir, "5-%s.png" % caption.lower().replace(" ", "-"))
                h.activate(x, box)
                h.key(x, "Return")
                h.wait_for("the box to close", lambda: not h.named(x, caption), 10)
            h.wait_for("the grid's window back", lambda: h.window_name(x, window) == h.GRID_TITLE, 20)
            x.tool("xdotool", "sleep", "1")
            h.check(not h.named(x, "Saved State Error"), "a Saved State Error box")
            shot(x, out_dir, "5-grid-back.png")
            h.end_run(x, app, window)
        except Failure:
            x.tool("import", "-window", "root", os.path.join(out_dir, "failed.png"), check=False)
            raise
    print("helmora restore: maximised with one and three windows, normal at its rectangle with the title bar "
          "on the screen, no QuickView box, a gone and a cut chart told; screenshots in", out_dir)


if __name__ == "__main__":
    run_test(main, sys.argv[1], sys.argv[2], sys.argv[3])
