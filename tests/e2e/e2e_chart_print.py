#!/usr/bin/python3
"""Printing a NOAA chart window under a real X server: the chart_print_probe holds one chart
window on 11361_2.KAP, started with HELMORA_PRINT_PDF. Ctrl+P writes a one-page PDF whose
words hold the record's name and "DO NOT USE FOR NAVIGATION"; rendered by pdftoppm, the
top tenth of the printable area is white but for the title, and the framed chart below it,
scaled back to the view's size, shows the colours of the view's screenshot (pixel by pixel,
allowing the scaling's one-pixel seams). Started again without the test mode and with the
printer set to PDF output, Print Preview chosen from the menu with its keys opens the
preview window and Escape closes it.

Usage: e2e_chart_print.py PROBE FIXTURES_DIR OUT_DIR
"""
import html
import os
import re
import subprocess
import sys
import time

from xsession import Failure, XSession

CHART = "11361_2.KAP"
NAME = "11361_2 - SOUTHWEST PASS (NOAA Raster)"
TOLERANCE = 40  # per channel, for the PDF renderer's image filtering


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_for(what, predicate, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = predicate()
        if found:
            return found
        time.sleep(0.2)
    raise Failure("timed out waiting for %s" % what)


def pdf_ready(path):
    if not os.path.exists(path):
        return False
    size = os.path.getsize(path)
    time.sleep(0.5)
    return size > 0 and os.path.getsize(path) == size


def words(pdf):
    bbox = subprocess.run(["pdftotext", "-bbox", pdf, "-"], capture_output=True, text=True, check=True).stdout
    page = re.search(r'<page width="([\d.]+)" height="([\d.]+)"', bbox)
    found = [(html.unescape(m.group(5)), float(m.group(1)), float(m.group(2)), float(m.group(3)), float(m.group(4)))
             for m in re.finditer(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)'
                                  r'</word>', bbox)]
    return found, (float(page.group(1)), float(page.group(2))), bbox.count("<page ")


def rgb(path, crop=None, resize=None):
    """The RGB bytes of an image (cropped to (w, h, x, y), then resized to (w, h))."""
    argv = ["convert", path]
    if crop:
        argv += ["-crop", "%dx%d+%d+%d" % crop, "+repage"]
    if resize:
        argv += ["-filter", "point", "-resize", "%dx%d!" % resize]
    argv += ["-depth", "8", "rgb:-"]
    return subprocess.run(argv, capture_output=True, check=True).stdout


def key(x, *keys):
    x.keys(*keys, delay=0.3)


def probe_window(x):
    out = x.tool("xdotool", "search", "--onlyvisible", "--name", "^Helmora", check=False)
    return out.split()[0] if out.split() else None


def print_page(x, probe_path, chart, out_dir):
    pdf = os.path.join(x.home, "print.pdf")
    x.env["HELMORA_PRINT_PDF"] = pdf
    probe = x.start_program([probe_path, chart], name="Helmora", interactive=True)
    probe.expect("ready", what="the probe to start")
    probe.send("where")
    line = probe.expect(lambda l: l.startswith("where "), what="where")
    probe.expect("ok where")
    vx, vy, vw, vh = [int(v) for v in line.split()[1:5]]
    x.tool("xdotool", "mousemove", "--sync", "1", "1")
    x.tool("xdotool", "sleep", "0.5")
    shot = os.path.join(out_dir, "chart-print-view.png")
    x.tool("import", "-window", "root", shot)
    window = wait_for("the probe's window", lambda: probe_window(x), 10)
    x.tool("xdotool", "windowactivate", "--sync", window, check=False)
    key(x, "ctrl+p")
    wait_for("the PDF", lambda: pdf_ready(pdf), 60)
    probe.send("quit")
    probe.expect("ok quit")
    del x.env["HELMORA_PRINT_PDF"]

    found, (page_w, page_h), pages = words(pdf)
    check(pages == 1, "%d pages" % pages)
    text = " ".join(w[0] for w in found)
    check(NAME in text, "the record's name is not on the page: %r" % text)
    check("DO NOT USE FOR NAVIGATION" in text, "no warning on the page: %r" % text)

    # The printable area from the foot's texts (the printer's margins are the same on every
    # side: the top from the bottom), then the layout in points.
    warning = next(w for w in found if w[0] == "DO")
    left, bottom = warning[1], warning[4]
    right = max(w[3] for w in found if abs(w[4] - bottom) < 3)
    top = page_h - bottom
    w, h = right - left, bottom - top
    margin = 0.1 * h
    iw, ih = vw + 1, vh + 1
    f = min(w / iw, (h - margin) / ih)
    pw, ph = f * iw, f * ih
    x0, y0 = left + w / 2 - pw / 2, top + (h - margin) / 2 + margin - ph / 2

    # The page rendered so that the chart has about the view's pixels.
    dpi = 72.0 * iw / pw
    base = os.path.join(out_dir, "chart-print-page")
    subprocess.run(["pdftoppm", "-r", "%.3f" % dpi, "-png", "-singlefile", pdf, base], check=True)
    page = base + ".png"
    s = dpi / 72.0
    size = subprocess.run(["identify", "-format", "%w %h", page], capture_output=True, text=True,
                          check=True).stdout.split()
    page_px = (int(size[0]), int(size[1]))
    data = rgb(page)

    def at(px, py):
        i = (py * page_px[0] + px) * 3
        return data[i], data[i + 1], data[i + 2]

    # The top tenth: white but for the title's box.
    title = [t for t in found if t[4] < top + margin]
    check(title, "no title in the top tenth")
    tx0, ty0 = min(t[1] for t in title) - 2, min(t[2] for t in title) - 2
    tx1, ty1 = max(t[3] for t in title) + 2, max(t[4] for t in title) + 2
    stray = 0
    for py in range(int((top + 1) * s), int((top + margin - 1) * s), 2):
        for px in range(int((left + 1) * s), int((right - 1) * s), 2):
            if not (tx0 * s <= px <= tx1 * s and ty0 * s <= py <= ty1 * s) and min(at(px, py)) < 240:
                stray += 1
    check(stray == 0, "%d pixels of the top tenth are not white outside the title" % stray)

    # The chart inside the frame, scaled back to the view's size, against the screenshot.
    cx, cy = int(round(x0 * s)) + 1, int(round(y0 * s)) + 1
    cw, ch = int(round(pw * s)) - 2, int(round(ph * s)) - 2
    theirs = rgb(page, crop=(cw, ch, cx, cy), resize=(vw - 2, vh - 2))
    cols, rows = vw - 2, vh - 2

    def close(a, b):
        return all(abs(a[k] - b[k]) <= TOLERANCE for k in range(3))

    def differences(shift):
        """Sampled view pixels with no match in their printed 3 x 3 neighbourhood, the
        screenshot taken `shift` pixels to the right."""
        ours = rgb(shot, crop=(cols, rows, vx + 1 + shift, vy + 1))
        check(len(ours) == len(theirs), "crop sizes %d and %d" % (len(ours), len(theirs)))
        compared = differing = 0
        for yy in range(1, rows - 1, 3):
            for xx in range(1, cols - 1, 3):
                i = (yy * cols + xx) * 3
                mine = ours[i:i + 3]
                near = False
                for dy in (-1, 0, 1):
                    for dx in (-1, 0, 1):
                        j = ((yy + dy) * cols + xx + dx) * 3
                        near = near or close(mine, theirs[j:j + 3])
                compared += 1
                differing += not near
        return compared, differing

    compared, differing = differences(0)
    check(differing <= compared // 200, "%d of %d sampled chart pixels differ from the view" % (differing, compared))
    # The comparison tells a picture four pixels off from the right one.
    _, shifted = differences(4)
    check(shifted > 4 * max(differing, compared // 400), "a shifted view differs in only %d pixels" % shifted)
    return "%d sampled chart pixels, %d differing (%d when 4 pixels off)" % (compared, differing, shifted)


def preview(x, probe_path, chart, out_dir):
    probe = x.start_program([probe_path, chart], name="Helmora", interactive=True)
    probe.expect("ready", what="the probe to start")
    probe.send("pdf")
    probe.expect("ok pdf")
    window = wait_for("the probe's window", lambda: probe_window(x), 10)
    x.tool("xdotool", "windowactivate", "--sync", window, check=False)
    # Helmora > Print Preview (its mnemonic r).
    key(x, "alt+h", "r")

    def shown():
        out = x.tool("xdotool", "search", "--onlyvisible", "--name", "^Print Preview$", check=False)
        return out.split()[0] if out.split() else None

    dialog = wait_for("the Print Preview window", shown, 30)
    x.tool("xdotool", "sleep", "1")
    x.tool("import", "-window", "root", os.path.join(out_dir, "chart-print-preview.png"))
    x.tool("xdotool", "windowactivate", "--sync", dialog, check=False)
    key(x, "Escape")
    wait_for("the preview to close", lambda: not shown(), 10)
    probe.send("quit")
    probe.expect("ok quit")


def main(probe_path, fixtures, out_dir):
    root = os.environ.get("HELMORA_FIXTURES") or fixtures
    chart = os.path.join(root, "charts", "noaa", CHART)
    if not os.path.exists(chart):
        print("SKIPPED: the shared fixtures were not found under %s" % root)
        return
    os.makedirs(out_dir, exist_ok=True)
    # Each start in a fresh HOME: a second install of the chart would ask first.
    with XSession() as x:
        compared = print_page(x, probe_path, chart, out_dir)
    with XSession() as x:
        preview(x, probe_path, chart, out_dir)
    print("%s: printed one page, %s; preview opened and closed" % (CHART, compared))


if __name__ == "__main__":
    try:
        main(*sys.argv[1:4])
    except Failure as e:
        print("FAILED: %s" % e)
        sys.exit(1)
