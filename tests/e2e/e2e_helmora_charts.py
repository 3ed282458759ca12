#!/usr/bin/python3
"""Charts in the real program, as a sailor handles them, under Xvfb and openbox with a fresh
HOME whose chart directory holds copies of two NOAA charts. After the start (tips closed,
the plotting grid opened), Helmora > Install Chart... lists both, Select All and Install put
them in the chart database; Helmora > Open Chart... opens 11361_3; Tools > Zoom lists its
levels and 1/2 doubles the scale in the title (the picture changes); the toolbar's Zoom
tool opens its popup of levels at the cursor and Full Size goes back; Helmora > Uninstall
Chart... removes 11361_2 (Yes to "Remove Chart"). Alt+F4 ends the run and the database then
holds the grid and 11361_3. Screenshots of each step are saved.

Usage: e2e_helmora_charts.py HELMORA FIXTURES_DIR SCREENSHOT_DIR RESOURCE_DIR
"""
import os
import re
import subprocess
import sys
import time

from xsession import Failure, XSession, run_test
import e2e_helmora as h

CHARTS = ["11361_2.KAP", "11361_3.KAP"]
CHART_TITLE = re.compile(r"^Helmora - (11361_3) - 1:(\d+) \(1:(\d+)\)")


def check(condition, message):
    if not condition:
        raise Failure(message)


def shot(x, shots, name):
    path = os.path.join(shots, name)
    x.tool("xdotool", "sleep", "0.7")
    x.tool("import", "-window", "root", path)
    return path


def differs(a, b, box):
    """Pixels that differ between two screenshots inside box (x, y, w, h)."""
    crops = []
    for i, path in enumerate((a, b)):
        crop = "%s.%d.crop.png" % (b, i)
        subprocess.run(["convert", path, "-crop", "%dx%d+%d+%d" % box, "+repage", crop], check=True)
        crops.append(crop)
    result = subprocess.run(["compare", "-metric", "AE", crops[0], crops[1], "null:"], capture_output=True, text=True)
    return float(result.stderr.split()[0])


def install_from_menu(x, window, shots, database):
    h.activate(x, window)
    # Alt+H opens the first of the two menus it marks (&Helmora).
    h.key(x, "alt+h", "i")
    installer = h.wait_for("the Chart Installer", lambda: h.named(x, "Chart Installer"), 20)
    shot(x, shots, "install-listed.png")
    h.activate(x, installer)
    h.key(x, "alt+s", "alt+i")
    h.wait_for("the Chart Installer to close", lambda: not h.named(x, "Chart Installer"), 120)
    names = h.names_in(database)
    check(len(names) == 3 and any("11361_2" in n for n in names) and any("11361_3" in n for n in names),
          "the database after the install holds %s" % names)


def open_from_menu(x, window, shots):
    h.activate(x, window)
    h.key(x, "alt+h", "o")
    dialog = h.wait_for("the Open Chart dialog", lambda: h.named(x, "Open Chart"), 20)
    h.activate(x, dialog)
    shot(x, shots, "open-chart.png")
    # The list has the focus: typing a name's beginning selects it.
    x.tool("xdotool", "type", "--delay", "60", "11361_3")
    h.key(x, "Return")
    h.wait_for("the Open Chart dialog to close", lambda: not h.named(x, "Open Chart"), 20)
    title = h.wait_for("the main window named after 11361_3",
                       lambda: CHART_TITLE.match(h.window_name(x, window) or ""), 30)
    effective, native = int(title.group(2)), int(title.group(3))
    check(effective == native, "the chart opens at full size: %s" % title.group(0))
    return native


def zoom_from_menu(x, window, shots, native):
    before = shot(x, shots, "zoom-before.png")
    h.activate(x, window)
    # Tools, its Zoom submenu (its first level highlighted), the next level: 1/2.
    h.key(x, "alt+t", "z")
    menu = shot(x, shots, "zoom-menu.png")
    h.key(x, "Down", "Return")
    title = h.wait_for("the title at 1/2", lambda: CHART_TITLE.match(h.window_name(x, window) or ""), 10)
    deadline = time.monotonic() + 10
    while int(title.group(2)) == native and time.monotonic() < deadline:
        time.sleep(0.2)
        title = CHART_TITLE.match(h.window_name(x, window) or "") or title
    check(int(title.group(2)) == 2 * native and int(title.group(3)) == native,
          "the title after 1/2 reads %s (native 1:%d)" % (title.group(0), native))
    after = shot(x, shots, "zoom-after.png")
    mx, my, mw, mh = h.geometry(x, window)
    box = (mx + mw // 4, my + mh // 3, mw // 2, mh // 3)
    check(differs(before, after, box) > 1000, "the chart's picture did not change with the zoom")
    return menu


def locate(shot_path, region, needle):
    """The top-left corner of the needle inside region (x, y, w, h) of a screenshot, or None."""
    crop = shot_path + ".region.png"
    subprocess.run(["convert", shot_path, "-crop", "%dx%d+%d+%d" % (region[2], region[3], region[0], region[1]),
                    "+repage", crop], check=True)
    result = subprocess.run(["compare", "-metric", "AE", "-fuzz", "10%", "-dissimilarity-threshold", "1",
                             "-subimage-search", crop, needle, "null:"], capture_output=True, text=True)
    match = re.match(r"\s*([\d.e+]+)(?: \([^)]*\))? @ (\d+),(\d+)", result.stderr)
    if not match or float(match.group(1)) != 0.0:
        return None
    return region[0] + int(match.group(2)), region[1] + int(match.group(3))


def zoom_tool_popup(x, window, shots, res_dir, native):
    """The toolbar's Zoom tool: its popup at the cursor lists the levels; Full Size goes back."""
    screen = shot(x, shots, "zoom-tool-before.png")
    top = os.path.join(x.home, "top.png")
    subprocess.run(["convert", screen, "-crop", "%dx120+0+0" % x.size[0], "+repage", top], check=True)
    colour = None
    for y in range(30, 110):
        c = h.pixel(top, (x.size[0] // 2 + 100, y))
        if c != h.pixel(top, (x.size[0] // 2 + 100, 1)) and max(c) - min(c) < 12 and min(c) > 150:
            colour = c
            break
    check(colour, "no toolbar row found in the top rows")
    needle = os.path.join(x.home, "needle-32794.png")
    # The Zoom tool is the third picture of toolbar 235.
    h.picture(os.path.join(res_dir, "toolbars", "235.png"), 2, colour, needle)
    at = locate(top, (0, 0, x.size[0], 120), needle)
    check(at, "the Zoom tool's picture is not in the top rows")
    button = (at[0] + 8, at[1] + 7)
    x.tool("xdotool", "mousemove", "--sync", str(button[0]), str(button[1]))
    x.tool("xdotool", "click", "1")
    popup = shot(x, shots, "zoom-tool-popup.png")
    # The popup opens at the cursor: the rows below it differ from before.
    check(differs(screen, popup, (button[0], button[1] + 12, 150, 100)) > 500,
          "no popup under the Zoom tool's button")
    h.key(x, "Down", "Return")
    title = h.wait_for("the title at full size", lambda: CHART_TITLE.match(h.window_name(x, window) or ""), 10)
    deadline = time.monotonic() + 10
    while int(title.group(2)) != native and time.monotonic() < deadline:
        time.sleep(0.2)
        title = CHART_TITLE.match(h.window_name(x, window) or "") or title
    check(int(title.group(2)) == native, "the title after Full Size reads %s" % title.group(0))


def uninstall_from_menu(x, window, shots, database):
    h.activate(x, window)
    h.key(x, "alt+h", "u")
    dialog = h.wait_for("Uninstall Chart", lambda: h.named(x, "Uninstall Chart"), 20)
    shot(x, shots, "uninstall-listed.png")
    # The first chart, 11361_2, is selected: Uninstall, then Yes.
    h.activate(x, dialog)
    h.key(x, "alt+u")
    question = h.wait_for("Remove Chart", lambda: h.named(x, "Remove Chart"), 10)
    h.activate(x, question)
    h.key(x, "alt+y")
    h.wait_for("the question to close", lambda: not h.named(x, "Remove Chart"), 10)
    shot(x, shots, "uninstall-after.png")
    h.activate(x, dialog)
    h.key(x, "alt+d")
    h.wait_for("Uninstall Chart to close", lambda: not h.named(x, "Uninstall Chart"), 20)


def main(helmora, fixtures, shots, res_dir):
    sources = h.noaa_fixtures(fixtures, CHARTS)
    if not sources:
        return
    os.makedirs(shots, exist_ok=True)
    with XSession() as x:
        try:
            app, window, chart_dir = h.start_on_the_grid(x, helmora, sources)
            database = os.path.join(chart_dir, "chartman.dat")
            install_from_menu(x, window, shots, database)
            native = open_from_menu(x, window, shots)
            zoom_from_menu(x, window, shots, native)
            zoom_tool_popup(x, window, shots, res_dir, native)
            uninstall_from_menu(x, window, shots, database)
        except Failure:
            x.tool("import", "-window", "root", os.path.join(shots, "failed.png"), check=False)
            raise
        h.end_run(x, app, window)
        left = h.names_in(database)
        check(len(left) == 2 and any("11361_3" in n for n in left) and not any("11361_2" in n for n in left),
              "the database after the run holds %s" % left)
        check(os.path.exists(os.path.join(chart_dir, "11361_2.KAP")), "the chart file used in place was deleted")
    print("helmora charts: installed two from the menu, opened 11361_3, zoomed to 1/2 (1:%d), uninstalled "
          "11361_2; screenshots in %s" % (2 * native, shots))


if __name__ == "__main__":
    run_test(main, sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4])
