#!/usr/bin/python3
"""The start-up splash and the tips dialog under a real X server: the splash shows on top,
centred on the screen, the tips dialog that start-up opens while it is up takes real clicks
once the splash on top of it is clicked away (no pointer grab outlives the splash), the
start-up splash closes at its count-down,
and the About splash shows its text.

Usage: e2e_splash.py PROBE [SCREENSHOT_DIR]  (the splash_probe program)
"""
import os
import re
import sys
import tempfile
import time

from PIL import Image

from xsession import Failure, XSession, run_test


def check(condition, message):
    if not condition:
        raise Failure(message)


def geometry(x, window):
    out = x.tool("xwininfo", "-id", window)
    values = []
    for name in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
        match = re.search(r"^\s*%s:\s*(-?\d+)" % re.escape(name), out, re.M)
        check(match, "xwininfo gave no %s: %s" % (name, out))
        values.append(int(match.group(1)))
    return values


def screenshot(x, path):
    x.tool("import", "-window", "root", path)
    return Image.open(path).convert("RGB")


def main(probe_path, out_dir):
    os.makedirs(out_dir, exist_ok=True)
    with XSession() as x:
        probe = x.start_program([probe_path], name="Splash Probe", interactive=True)
        probe.expect("ready", what="the probe to start")

        # Start-up: the splash, then the tips dialog over the main window.
        probe.send("startup")
        splash = probe.expect("splash ", what="the splash").split()[1]
        _, bx, by = probe.expect("tips ", what="the tips dialog").split()
        sx, sy, sw, sh = geometry(x, splash)
        check((sw, sh) == (500, 375), "the splash is %dx%d" % (sw, sh))
        cx, cy = sx + sw // 2, sy + sh // 2
        check(abs(cx - x.size[0] // 2) <= 2 and abs(cy - x.size[1] // 2) <= 40,
              "the splash is not centred on the screen: %s" % ((sx, sy, sw, sh),))
        shot = screenshot(x, os.path.join(out_dir, "startup.png"))
        picture = shot.crop((sx, sy, sx + sw, sy + sh))
        check(len(picture.getcolors(1 << 16) or range(1000)) > 20, "the splash shows no picture")

        # The splash is on top of the tips dialog: a click on it closes it, and the next
        # click reaches Next Tip: nothing holds the pointer.
        tx, ty = int(bx), int(by)
        check(sx <= tx < sx + sw and sy <= ty < sy + sh, "Next Tip is not under the splash")
        x.tool("xdotool", "mousemove", "--sync", bx, by)
        x.tool("xdotool", "click", "1")
        probe.expect("splash closed", what="a click to close the splash")
        check("next tip" not in probe.seen, "the click went through the splash")
        time.sleep(0.3)
        screenshot(x, os.path.join(out_dir, "tips.png"))
        x.tool("xdotool", "click", "1")
        probe.expect("next tip", what="the click to reach Next Tip")
        x.keys("Escape")
        probe.expect("tips closed", what="the tips dialog to close")
        probe.send("grab")
        check(probe.expect("grab ") == "grab none", "a pointer grab is held")

        # The start-up splash counts down 8 ticks a second apart and closes at the ninth.
        probe.send("countdown")
        probe.expect("splash ", what="the start-up splash")
        shown = time.monotonic()
        probe.expect("splash closed", timeout=20, what="the splash to close at its count-down")
        took = time.monotonic() - shown
        check(8.0 <= took <= 11.0, "the splash closed after %.1f s" % took)

        # About: over the main window, with its text; a click closes it.
        probe.send("about")
        about = probe.expect("splash ", what="the About window").split()[1]
        time.sleep(0.5)
        ax, ay, aw, ah = geometry(x, about)
        shot = screenshot(x, os.path.join(out_dir, "about.png"))
        middle = shot.crop((ax + aw // 2 - 120, ay + ah // 2 - 15, ax + aw // 2 + 120, ay + ah // 2 + 15))
        cyan = sum(1 for p in middle.getdata() if p[0] < 90 and p[1] > 200 and p[2] > 200)
        check(cyan > 20, "no cyan text in the middle of the About window (%d pixels)" % cyan)
        x.tool("xdotool", "mousemove", "--sync", str(ax + 40), str(ay + 40))
        x.tool("xdotool", "click", "1")
        probe.expect("splash closed", what="a click to close the About window")
        probe.send("quit")
    print("splash: all checks passed")


if __name__ == "__main__":
    run_test(main, sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else tempfile.mkdtemp(prefix="splash-"))
