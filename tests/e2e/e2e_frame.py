#!/usr/bin/python3
"""The main frame under Xvfb and openbox: its three toolbars stand in one row at the top and
show the small Center On Boat picture; a right click on the toolbar row opens the console
menu, whose "&Toolbars..." runs the Toolbars command from the keyboard; with large buttons
the row shows the large picture instead; night colours turn the window's workspace dark
grey and give the day colours back.

Usage: e2e_frame.py PROBE RESOURCE_DIR  (the frame_probe program, the project's res/)
"""
import os
import subprocess
import sys

from xsession import Failure, XSession, run_test

CENTER_ON_BOAT = 3  # its picture's place in the Chart Manipulation strips


def check(condition, message):
    if not condition:
        raise Failure(message)


def picture(strip, index, size, colour, out):
    """One picture of a toolbar strip flattened onto the bar's colour."""
    w, h = size
    subprocess.run(["convert", strip, "-crop", "%dx%d+%d+0" % (w, h, index * w), "+repage",
                    "-background", "rgb(%d,%d,%d)" % colour, "-flatten", out], check=True)


def holds(x, shot, region, needle):
    """Whether the region (x, y, w, h) of the screenshot holds the picture."""
    crop = shot + ".crop.png"
    subprocess.run(["convert", shot, "-crop", "%dx%d+%d+%d" % (region[2], region[3], region[0], region[1]),
                    "+repage", crop], check=True)
    # The bar's background is a light gradient: the fuzz takes it in, never a picture's
    # dark strokes.
    result = subprocess.run(["compare", "-metric", "AE", "-fuzz", "10%", "-dissimilarity-threshold", "1",
                             "-subimage-search", crop, needle, "null:"], capture_output=True, text=True)
    if "too dissimilar" in result.stderr:
        return False
    metric = result.stderr.split()[0] if result.stderr.split() else "?"
    try:
        return float(metric) == 0.0
    except ValueError:
        raise Failure("compare failed: %s" % result.stderr.strip())


def main(probe_path, res_dir):
    with XSession() as x:
        work = x.home
        probe = x.start_program([probe_path], name="^Helmora$", interactive=True)
        probe.expect("ready", what="the probe to start")

        def where():
            probe.send("where")
            bars = {}
            for _ in range(3):
                _, bar, gx, gy, w, h = probe.expect("bar ").split()
                bars[bar] = (int(gx), int(gy), int(w), int(h))
            colour = tuple(int(v) for v in probe.expect("colour ").split()[1:])
            probe.expect("ok where")
            return bars, colour

        bars, colour = where()
        check(sorted(bars) == ["59392", "59646", "59647"], "toolbars %s" % sorted(bars))
        tops = {b[1] for b in bars.values()}
        check(len(tops) == 1, "the toolbars are not in one row: %s" % bars)
        order = sorted(bars, key=lambda b: bars[b][0])
        check(order == ["59392", "59647", "59646"], "toolbar order %s" % order)

        small = os.path.join(work, "small.png")
        large = os.path.join(work, "large.png")
        picture(os.path.join(res_dir, "toolbars", "235.png"), CENTER_ON_BOAT, (16, 15), colour, small)
        picture(os.path.join(res_dir, "toolbars", "284.png"), CENTER_ON_BOAT, (32, 30), colour, large)

        keep = os.environ.get("HELMORA_E2E_SCREENSHOT")
        top = min(b[1] for b in bars.values())
        row = (0, max(0, top - 2), 900, 60)
        shot = os.path.join(work, "before.png")
        x.tool("xdotool", "sleep", "0.5")
        x.tool("import", "-window", "root", shot)
        if keep:
            subprocess.run(["cp", shot, keep + ".before.png"], check=True)
        check(holds(x, shot, row, small), "the small Center On Boat picture is not in the toolbar row")
        check(not holds(x, shot, row, large), "the large picture shows before large buttons were chosen")

        # A right click on the toolbar row, past the last button, opens the console menu.
        last = bars["59646"]
        x.tool("xdotool", "mousemove", "--sync", str(last[0] + last[2] - 40), str(last[1] + last[3] // 2))
        x.tool("xdotool", "click", "3")
        probe.expect("popup console", what="the console menu")
        x.tool("xdotool", "sleep", "0.3")
        x.keys("t")
        # The Toolbars command opens "Toolbar Selection"; large buttons for the three bars
        # by their mnemonics (&Large, L&arge, La&rge), then OK with Return.
        x.tool("xdotool", "search", "--sync", "--onlyvisible", "--name", "^Toolbar Selection$", timeout=20)
        x.tool("xdotool", "sleep", "0.3")
        for key in ("alt+l", "alt+a", "alt+r"):
            x.keys(key)
            x.tool("xdotool", "sleep", "0.3")  # a mnemonic clicks its button after a short delay
        x.keys("Return")
        probe.expect("command 32846", what="the Toolbars command from the menu")
        bars, colour = where()
        top = min(b[1] for b in bars.values())
        row = (0, max(0, top - 2), 900, 60)
        shot = os.path.join(work, "after.png")
        x.tool("xdotool", "sleep", "0.5")
        x.tool("import", "-window", "root", shot)
        if keep:
            subprocess.run(["cp", shot, keep], check=True)
        check(holds(x, shot, row, large), "the large Center On Boat picture is not in the toolbar row")
        check(not holds(x, shot, row, small), "the small picture still shows with large buttons")

        def pixel(name, at):
            path = os.path.join(work, name)
            x.tool("xdotool", "sleep", "0.5")
            x.tool("import", "-window", "root", path)
            out = subprocess.run(["convert", path, "-format", "%%[fx:int(255*p{%d,%d}.r)] %%[fx:int(255*p{%d,%d}.g)] "
                                  "%%[fx:int(255*p{%d,%d}.b)]" % (at * 3), "info:"],
                                 capture_output=True, text=True, check=True).stdout
            return tuple(int(v) for v in out.split())

        workspace = (300, 300)  # inside the MDI area, below the toolbars
        day = pixel("day.png", workspace)
        probe.send("night")
        probe.expect("ok night")
        night = pixel("night.png", workspace)
        if keep:
            subprocess.run(["cp", os.path.join(work, "night.png"), keep + ".night.png"], check=True)
        check(night == (64, 64, 64), "night workspace %s" % (night,))
        probe.send("night")
        probe.expect("ok night")
        again = pixel("day-again.png", workspace)
        check(again == day, "day workspace %s, before %s" % (again, day))
        probe.send("quit")
    print("frame: toolbars in one row, console menu, large buttons shown, night colours on and off")


if __name__ == "__main__":
    run_test(main, sys.argv[1], sys.argv[2])
