#!/usr/bin/python3
"""Console panes under a window manager, as a sailor uses them: a docked pane dragged off
the frame floats in a window named after its label; dragging that window's frame twice as
wide makes its glyphs wider; its close box hides it; a right click on a docked pane and
"&Value..." open the font dialog, and Escape closes it with the pane as it was.

Usage: e2e_panes.py PROBE [SCREENSHOT_DIR]
"""
import os
import sys
import tempfile
import time

from PIL import Image

from xsession import Failure, XSession, run_test

SOG, COG = "59645", "59644"


def check(condition, message):
    if not condition:
        raise Failure(message)


def where(probe):
    probe.send("where")
    panes = {}
    while True:
        line = probe.expect(lambda l: l.startswith("pane ") or l == "ok where", what="the panes")
        if line == "ok where":
            return panes
        f = line.split()
        panes[f[1]] = {"floating": f[2] == "floating", "visible": f[3] == "1", "x": int(f[4]), "y": int(f[5]),
                       "w": int(f[6]), "h": int(f[7]), "fits": int(f[8])}


def shot(x, path, pane):
    x.tool("import", "-window", "root", path)
    with Image.open(path) as img:
        return img.convert("RGB").crop((pane["x"], pane["y"], pane["x"] + pane["w"], pane["y"] + pane["h"]))


def ink_span(img):
    """Columns from the first to the last that hold dark (text) pixels."""
    w, h = img.size
    px = img.load()
    cols = [c for c in range(w) if any(sum(px[c, r]) < 250 for r in range(h))]
    return (cols[-1] - cols[0] + 1) if cols else 0


def drag(x, start, end, steps=12):
    x.tool("xdotool", "mousemove", str(start[0]), str(start[1]))
    time.sleep(0.1)
    x.tool("xdotool", "mousedown", "1")
    for i in range(1, steps + 1):
        x.tool("xdotool", "mousemove", str(start[0] + (end[0] - start[0]) * i // steps),
               str(start[1] + (end[1] - start[1]) * i // steps))
        time.sleep(0.03)
    x.tool("xdotool", "mouseup", "1")


def wait_for(predicate, what, timeout=5.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.1)
    raise Failure("timed out waiting for " + what)


def find_window(x, name, timeout=10.0):
    """A visible window by name. xdotool's search fails outright when a window it walks
    goes away meanwhile (a menu closing), so it is asked again."""
    def search():
        out = x.tool("xdotool", "search", "--onlyvisible", "--name", name, check=False)
        return out.split()[0] if out.split() else None
    return wait_for(search, "a window named %s" % name, timeout)


def main(probe_path, out_dir):
    with XSession() as x:
        probe = x.start_program([probe_path], name="Pane Probe", interactive=True)
        probe.expect("ready")
        time.sleep(0.5)
        panes = where(probe)
        sog = panes[SOG]
        check(not sog["floating"] and sog["visible"], "SOG is not docked and shown: %s" % sog)

        # Pressed anywhere on the docked pane and dragged off the frame, it floats.
        docked = sog
        drag(x, (sog["x"] + sog["w"] // 2, sog["y"] + sog["h"] // 2), (sog["x"] - 300, sog["y"] + 200))
        sog = wait_for(lambda: (lambda p: p if p["floating"] else None)(where(probe)[SOG]), "SOG to float")
        window = find_window(x, "^SOG:$")
        # Where the drag left it, not placed anew in the screen's corner (the frame is made
        # again after the drag; the program puts it back if the window manager moved it).
        end = (docked["x"] - 300 - docked["w"] // 2, docked["y"] + 200 - docked["h"] // 2)
        wait_for(lambda: (lambda p: p if abs(p["x"] - end[0]) <= 150 and abs(p["y"] - end[1]) <= 60 else None)(
            where(probe)[SOG]), "the floating pane where the drag ended, near %s" % (end,))
        extents = x.tool("xprop", "-id", window, "_NET_FRAME_EXTENTS")
        check("= " in extents and extents.split("= ")[1].strip() != "0, 0, 0, 0",
              "the floating pane has no frame of the window manager's: %s" % extents.strip())
        # The frame is made again once the drag has ended: wait until it shows the pane.
        span_before = wait_for(lambda: ink_span(shot(x, os.path.join(out_dir, "panes-floating.png"),
                                                     where(probe)[SOG])), "the floating pane to show its text")
        sog = where(probe)[SOG]

        # Its frame's bottom-right grip dragged to twice the width.
        left, right, top, bottom = [int(v) for v in extents.split("= ")[1].split(",")]
        grip = (sog["x"] + sog["w"] + right - 2, sog["y"] + sog["h"] + bottom - 2)
        drag(x, grip, (grip[0] + sog["w"], grip[1]))
        wide = wait_for(lambda: (lambda p: p if p["w"] >= 2 * sog["w"] - 4 and p["fits"] >= 1 else None)(
            where(probe)[SOG]), "the pane to take the wider frame and fit its fonts")
        time.sleep(0.3)
        after = shot(x, os.path.join(out_dir, "panes-wider.png"), wide)
        span_after = ink_span(after)
        check(span_after > span_before * 1.4,
              "the glyphs did not widen with the frame: %d then %d pixels" % (span_before, span_after))

        # The close box hides the pane. A click the window manager lost while it still ended
        # the resize under load is made again where the frame now is.
        for attempt in range(3):
            wide = where(probe)[SOG]
            close = (wide["x"] + wide["w"] - 9, wide["y"] - top // 2)
            x.tool("xdotool", "mousemove", "--sync", str(close[0]), str(close[1]))
            x.tool("xdotool", "sleep", "0.2", "click", "1")
            try:
                wait_for(lambda: not where(probe)[SOG]["visible"], "the close box to hide the pane")
                break
            except Failure:
                if attempt == 2:
                    raise

        # The context menu of a docked pane opens the value's font dialog; Escape closes it
        # and leaves the pane as it was.
        cog = where(probe)[COG]
        check(not cog["floating"], "COG is not docked: %s" % cog)
        time.sleep(0.3)
        plain = shot(x, os.path.join(out_dir, "panes-cog.png"), cog)
        x.tool("xdotool", "mousemove", str(cog["x"] + cog["w"] // 2), str(cog["y"] + cog["h"] // 2), "click", "3")
        time.sleep(0.5)
        x.tool("import", "-window", "root", os.path.join(out_dir, "panes-menu.png"))
        x.keys("Down", "Down", "Return")  # the second item, "&Value..."
        dialog = find_window(x, "^Font$")
        x.tool("import", "-window", "root", os.path.join(out_dir, "panes-font-dialog.png"))
        x.tool("xdotool", "windowactivate", "--sync", dialog, check=False)
        x.keys("Escape")
        wait_for(lambda: not x.tool("xdotool", "search", "--onlyvisible", "--name", "^Font$", check=False).strip(),
                 "the font dialog to close")
        time.sleep(0.3)
        again = shot(x, os.path.join(out_dir, "panes-cog-after.png"), where(probe)[COG])
        check(list(again.getdata()) == list(plain.getdata()), "the pane changed after the font dialog was cancelled")
        probe.send("quit")
    print("panes: all checks passed")


if __name__ == "__main__":
    out = sys.argv[2] if len(sys.argv) > 2 else tempfile.mkdtemp(prefix="panes-")
    os.makedirs(out, exist_ok=True)
    run_test(main, sys.argv[1], out)
