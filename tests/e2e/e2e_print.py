#!/usr/bin/python3
"""Printing a chart window in HELMORA as a user does, under Xvfb and openbox: the program
started with HELMORA_PRINT_PDF naming a file, the tips closed, the plotting grid opened from
the Open Chart dialog, Helmora > Print chosen with the menu's keys. The PDF has one page with
the chart's name and "DO NOT USE FOR NAVIGATION"; rendered by pdftoppm its top tenth is
white but for the title, and the chart below it is framed and shows the grid's lines. Ctrl+P
prints the same page again. Started again without the test mode, Helmora > Print Preview
opens the preview window, Escape closes it, and no file is written.

Usage: e2e_print.py HELMORA OUT_DIR
"""
import html
import os
import re
import shutil
import subprocess
import sys
import time

from xsession import XSession, run_test
from e2e_helmora import (GRID_TITLE, activate, check, close_tips, end_run, key, main_window, named, wait_for,
                         window_name)

GRID_NAME = "<Grid> - Plotting Grid"


def pdf_ready(path):
    """The PDF once it is written whole (its size unchanged over a moment)."""
    if not os.path.exists(path):
        return False
    size = os.path.getsize(path)
    time.sleep(0.5)
    return size > 0 and os.path.getsize(path) == size


def words(pdf):
    """(text, xMin, yMin, xMax, yMax) of every word, in points, and the page size."""
    bbox = subprocess.run(["pdftotext", "-bbox", pdf, "-"], capture_output=True, text=True, check=True).stdout
    page = re.search(r'<page width="([\d.]+)" height="([\d.]+)"', bbox)
    found = []
    for m in re.finditer(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>',
                         bbox):
        found.append((html.unescape(m.group(5)), float(m.group(1)), float(m.group(2)), float(m.group(3)), float(m.group(4))))
    return found, (float(page.group(1)), float(page.group(2))), bbox.count("<page ")


def pixels(png):
    """Width, height and the RGB bytes of a PNG (through netpbm)."""
    ppm = subprocess.run(["pngtopnm", png], capture_output=True, check=True).stdout
    header = ppm.split(b"\n", 3)
    w, h = map(int, header[1].split())
    return w, h, header[3]


def check_page(pdf, out_dir, tag):
    found, (page_w, page_h), pages = words(pdf)
    check(pages == 1, "%d pages printed, not one" % pages)
    text = " ".join(w[0] for w in found)
    check(GRID_NAME in text, "the chart's name is not on the page: %r" % text)
    check("DO NOT USE FOR NAVIGATION" in text, "the warning is not on the page: %r" % text)

    png_base = os.path.join(out_dir, "print-%s" % tag)
    subprocess.run(["pdftoppm", "-r", "72", "-png", "-singlefile", pdf, png_base], check=True)
    w, h, rgb = pixels(png_base + ".png")
    check((w, h) == (round(page_w), round(page_h)), "page of %dx%d pixels" % (w, h))

    def at(x, y):
        i = (y * w + x) * 3
        return rgb[i], rgb[i + 1], rgb[i + 2]

    def white(c):
        return min(c) > 245

    # The printable area from the warning (bottom left) and the identification (bottom right).
    warning = next(x for x in found if x[0] == "DO")
    left, bottom = warning[1], warning[4]
    right = max(x[3] for x in found if abs(x[4] - bottom) < 3)
    title = [x for x in found if x[0] in GRID_NAME.split() and x[4] < page_h / 3]
    check(title, "no title words at the top")
    tx0, ty0 = min(x[1] for x in title) - 3, min(x[2] for x in title) - 3
    tx1, ty1 = max(x[3] for x in title) + 3, max(x[4] for x in title) + 3
    centre = (tx0 + tx1) / 2
    check(abs(centre - (left + right) / 2) < 4, "the title centred at %.1f, the page's middle %.1f"
          % (centre, (left + right) / 2))
    # The title is centred in the top tenth of the printable height, whose bottom the
    # warning gives: its top from the title's middle.
    middle = (ty0 + ty1) / 2
    area_top = (middle - 0.05 * bottom) / 0.95
    tenth = int(area_top + (bottom - area_top) * 0.1)
    # Rows of the top tenth: white but for the title's box.
    stray = 0
    for y in range(int(area_top) + 1, tenth - 1):
        for x in range(int(left) + 1, int(right) - 1):
            if not (tx0 <= x <= tx1 and ty0 <= y <= ty1) and not white(at(x, y)):
                stray += 1
    check(stray == 0, "%d pixels of the top tenth are not white outside the title" % stray)
    # Below it the chart: framed (a dark column at its left edge) and with the grid's lines.
    mid_y = int((tenth + bottom) / 2)
    row = [at(x, mid_y) for x in range(int(left), int(right))]
    dark = [i for i, c in enumerate(row) if max(c) < 160]
    check(dark and dark[0] <= 3, "no frame at the chart's left edge in row %d" % mid_y)
    # The frame's bottom: where its left edge ends, a dark row across the chart's width.
    frame_x = int(left) + dark[0]
    edge = [y for y in range(tenth, int(bottom) - 20) if max(at(frame_x, y)) < 160]
    check(edge, "no frame column")
    across = [max(min(at(x, y) for y in range(edge[-1] - 1, edge[-1] + 2))) < 160
              for x in range(frame_x + 5, int(right) - 5, 9)]
    check(all(across), "the frame's bottom edge is missing in %d places" % across.count(False))
    column = [at(int((left + right) / 2), y) for y in range(tenth, int(bottom) - 20)]
    marked = sum(1 for c in column if not white(c))
    check(marked >= 2, "the chart shows nothing down the page's middle")
    return png_base + ".png"


def main(helmora, out_dir):
    os.makedirs(out_dir, exist_ok=True)
    with XSession() as x:
        pdf = os.path.join(x.home, "printout.pdf")
        x.env["HELMORA_PRINT_PDF"] = pdf
        app = x.start_program([helmora])
        window = wait_for("the main window", lambda: main_window(x), 60)
        close_tips(x)
        wait_for("the grid's chart window", lambda: window_name(x, window) == GRID_TITLE, 10)
        x.tool("xdotool", "sleep", "1")
        x.tool("import", "-window", "root", os.path.join(out_dir, "print-window.png"))

        # Helmora > Print with the menu's keys.
        activate(x, window)
        key(x, "alt+h", "p")
        wait_for("the PDF", lambda: pdf_ready(pdf), 60)
        shutil.copy(pdf, os.path.join(out_dir, "print-menu.pdf"))
        shown = check_page(pdf, out_dir, "menu")

        # Ctrl+P prints it again.
        os.remove(pdf)
        activate(x, window)
        key(x, "ctrl+p")
        wait_for("the PDF again", lambda: pdf_ready(pdf), 60)
        check_page(pdf, out_dir, "ctrl-p")

        end_run(x, app, window)

        # Without the test mode: Helmora > Print Preview with its keys opens the preview
        # window over the chart window, and Escape closes it.
        del x.env["HELMORA_PRINT_PDF"]
        os.remove(pdf)
        app = x.start_program([helmora])
        window = wait_for("the main window", lambda: main_window(x), 60)
        # The grid's window comes back from the state file: no Open Chart dialog.
        close_tips(x, open_chart=False)
        wait_for("the grid's chart window", lambda: window_name(x, window) == GRID_TITLE, 20)
        activate(x, window)
        key(x, "alt+h", "r")
        preview = wait_for("the Print Preview window", lambda: named(x, "Print Preview"), 30)
        x.tool("xdotool", "sleep", "1.5")
        x.tool("import", "-window", "root", os.path.join(out_dir, "print-preview.png"))
        activate(x, preview)
        key(x, "Escape")
        wait_for("the preview to close", lambda: not named(x, "Print Preview"), 10)
        check(not os.path.exists(pdf), "the preview wrote a file")
        end_run(x, app, window)
    print("print: Helmora > Print and Ctrl+P each wrote one page; rendered at", shown)


if __name__ == "__main__":
    run_test(main, sys.argv[1], sys.argv[2])
