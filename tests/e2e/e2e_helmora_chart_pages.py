#!/usr/bin/python3
"""A chart's property pages in the real HELMORA under Xvfb and openbox, as a sailor reaches
them: the first start installs three real charts put into its chart folder (as in
e2e_helmora_openchart.py), the Open Chart dialog's first row, 11361_2, is opened with
Return. A right click on the chart (nothing under it) opens the chart's context menu,
whose Chart Properties (P) shows the floating frame named "Chart" on the chart's General
page; Ctrl+Page Down steps through its Boundaries, Edition and Technical pages (each looks
different from the one before) and back to General. Closed and shown again through Edit >
Properties with nothing selected (the chart's window passes its chart), the frame is "Chart"
again on the same General page: after the boat's pages were shown (Edit > Boat Properties),
a click on the bare chart and the frame closed with Alt+F4.

The General page's name and scale fields are checked against the chart's header (BSB/NA=,
KNP/SC=): the texts the page must show are drawn by ImageMagick in the page's own font and
found in the page's picture.

Usage: e2e_helmora_chart_pages.py HELMORA FIXTURES_DIR OUTPUT_DIR
"""
import os
import re
import subprocess
import sys

from e2e_boat_pages import photograph
from e2e_helmora import close_help, first_start_to_open_chart, put_eap_charts, activate, check, end_run, geometry, key, named, wait_for, window_name
from xsession import XSession, run_test

CHARTS = ["11361_2", "11361_3", "12205_7"]
CHOSEN = "11361_2"


def header(path):
    with open(path, "rb") as f:
        head = f.read(20000).split(b"\x1a")[0].decode("latin-1")
    name = re.search(r"BSB/NA=([^,\r\n]*)", head).group(1).strip()
    scale = int(re.search(r"KNP/SC=(\d+)", head).group(1))
    return name, scale


def same_picture(a, b):
    out = subprocess.run(["compare", "-metric", "AE", a, b, "null:"], capture_output=True, text=True)
    return out.stderr.split()[0] == "0"


def text_score(picture, band, text, work):
    """How far the text, drawn in the pages' font (DejaVu Sans, 12 pixels), is from its best
    place in the band (top and bottom fractions of the picture's height): 0 is identical."""
    height = int(subprocess.run(["identify", "-format", "%h", picture], capture_output=True, text=True,
                                check=True).stdout)
    top, bottom = int(band[0] * height), int(band[1] * height)
    crop = os.path.join(work, "band.png")
    subprocess.run(["convert", picture, "-crop", "x%d+0+%d" % (bottom - top, top), "+repage", crop], check=True)
    needle = os.path.join(work, "needle.png")
    subprocess.run(["convert", "-background", "gray(239)", "-fill", "black", "-font", "DejaVu-Sans", "-density",
                    "72", "-pointsize", "12", "label:" + text, needle], check=True)
    out = subprocess.run(["compare", "-metric", "RMSE", "-subimage-search", "-dissimilarity-threshold", "1", crop,
                          needle, "null:"], capture_output=True, text=True).stderr
    return float(re.search(r"\(([0-9.e-]+)\)", out).group(1))


def check_text(picture, band, text, others, work, what):
    """The text is in the band, closer than any of the others (a near miss of the field)."""
    score = text_score(picture, band, text, work)
    check(score < 0.25, "%s: %r is not on the page (%.3f)" % (what, text, score))
    for other in others:
        if other != text:
            worse = text_score(picture, band, other, work)
            check(score < worse, "%s: the page reads %r at least as well as %r (%.3f, %.3f)"
                  % (what, other, text, worse, score))


def main(helmora, fixtures, output):
    noaa = os.path.join(os.environ.get("HELMORA_FIXTURES") or fixtures, "charts", "noaa")
    if not all(os.path.exists(os.path.join(noaa, c + ".KAP")) for c in CHARTS):
        print("SKIPPED: the charts %s are not in %s" % (CHARTS, noaa))
        return
    os.makedirs(output, exist_ok=True)
    name, scale = header(os.path.join(noaa, CHOSEN + ".KAP"))
    with XSession() as x:
        put_eap_charts(x, noaa, CHARTS)
        app, window, dialog = first_start_to_open_chart(x, helmora)
        key(x, "Return")
        wait_for("the Open Chart dialog to close", lambda: not named(x, "Open Chart"), 20)
        close_help(x)  # the first run's quick start, over the main window
        wait_for("the main window named after the chart",
                 lambda: (window_name(x, window) or "").startswith("Helmora - " + CHOSEN + " - "), 30)
        x.tool("xdotool", "sleep", "1")

        # The chart's context menu, Chart Properties.
        mx, my, mw, mh = geometry(x, window)
        at = (mx + mw // 3, my + mh // 2 + 40)
        x.tool("xdotool", "mousemove", "--sync", str(at[0]), str(at[1]))
        x.tool("xdotool", "sleep", "0.3")
        x.tool("xdotool", "click", "3")
        x.tool("xdotool", "sleep", "0.8")
        x.tool("import", "-window", "root", os.path.join(output, "chart-menu.png"))
        key(x, "p")
        frame = wait_for("the frame named Chart", lambda: named(x, "Chart"), 15)
        x.tool("import", "-window", "root", os.path.join(output, "chart-frame.png"))
        activate(x, frame)
        pictures = [os.path.join(output, "chart-general.png")]
        photograph(x, frame, pictures[0])
        general = pictures[0]
        others = [header(os.path.join(noaa, c + ".KAP")) for c in CHARTS if c != CHOSEN]
        check_text(general, (0.0, 0.45), name, [n for n, _ in others] + [name[:-1] + "T"], x.home, "Name")
        scales = ["1:%d" % s for s in (scale, scale * 2, scale // 2)] + ["1:%d" % s for _, s in others]
        check_text(general, (0.45, 0.70), "1:%d" % scale, scales, x.home, "Chart Scale")
        check_text(general, (0.70, 1.0), "1:%d" % scale, scales, x.home, "Current Scale (zoom 1)")
        check_text(general, (0.45, 0.70), CHOSEN, [c for c in CHARTS], x.home, "Number")
        for page in ("boundaries", "edition", "technical"):
            key(x, "ctrl+Next")
            pictures.append(os.path.join(output, "chart-%s.png" % page))
            photograph(x, frame, pictures[-1])
            check(not same_picture(pictures[-1], pictures[-2]), "the chart's %s page looks as the page before" % page)
        key(x, "ctrl+Next")
        again = os.path.join(output, "chart-general-again.png")
        photograph(x, frame, again)
        check(same_picture(again, general), "Ctrl+Page Down after the last page is not back on General")

        # The boat's pages, then a click on the bare chart (nothing selected) and Edit >
        # Properties: the chart's pages again.
        activate(x, window)
        key(x, "alt+e", "b")
        wait_for("the frame named Boat", lambda: named(x, "Boat"), 15)
        x.tool("xdotool", "mousemove", "--sync", str(at[0]), str(at[1]))
        x.tool("xdotool", "click", "1")
        x.tool("xdotool", "sleep", "0.8")
        after_click = window_name(x, frame)
        # The frame closed: Edit > Properties brings it back on the chart.
        activate(x, frame)
        key(x, "alt+F4")
        wait_for("the frame to close", lambda: not named(x, after_click), 15)
        activate(x, window)
        key(x, "alt+e", "p")
        frame = wait_for("the frame named Chart", lambda: named(x, "Chart"), 15)
        activate(x, frame)
        edit = os.path.join(output, "chart-edit-properties.png")
        photograph(x, frame, edit)
        check(same_picture(edit, general), "Edit > Properties shows another page than the chart's General")

        end_run(x, app, window)
    print("e2e_helmora_chart_pages: %s (%s, 1:%d) shown in the frame named Chart, four pages; after the click "
          "on the chart the frame was %r; pictures in %s" % (CHOSEN, name, scale, after_click, output))


if __name__ == "__main__":
    run_test(main, sys.argv[1], sys.argv[2], sys.argv[3])
