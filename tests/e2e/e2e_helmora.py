#!/usr/bin/python3
"""HELMORA starts under Xvfb and openbox: its window shows with the title "Helmora", has a
size, and a screenshot of the screen is saved.

Usage: e2e_helmora.py HELMORA SCREENSHOT
"""
import os
import re
import struct
import sys

from xsession import Failure, XSession


def check(condition, message):
    if not condition:
        raise Failure(message)


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    check(head[:8] == b"\x89PNG\r\n\x1a\n", "%s is not a PNG file" % path)
    return struct.unpack(">II", head[16:24])


def main(helmora, screenshot):
    with XSession() as x:
        app = x.start_program([helmora, "/nosplash"], name="^Helmora")
        name = x.tool("xprop", "-id", app.window, "WM_NAME")
        check(re.search(r'"Helmora[^"]*"', name), "unexpected title: %s" % name.strip())
        info = x.tool("xwininfo", "-id", app.window)
        width = int(re.search(r"Width:\s+(\d+)", info).group(1))
        height = int(re.search(r"Height:\s+(\d+)", info).group(1))
        check(width >= 200 and height >= 150, "window too small: %dx%d" % (width, height))
        x.tool("xdotool", "sleep", "1")
        os.makedirs(os.path.dirname(os.path.abspath(screenshot)), exist_ok=True)
        x.tool("import", "-window", "root", screenshot)
        check(png_size(screenshot) == x.size, "screenshot of size %s" % (png_size(screenshot),))
        check(app.process.poll() is None, "helmora ended by itself")
    print("helmora: started, titled, screenshot at", screenshot)


if __name__ == "__main__":
    try:
        main(sys.argv[1], sys.argv[2])
    except Failure as failure:
        print("FAILED:", failure, file=sys.stderr)
        sys.exit(1)
