#!/usr/bin/python3
"""The sheets' edit controls and check-list box under a real X server, driven by xdotool.

Usage: e2e_sheets.py PROBE SCREENSHOT  (the sheets_probe program; where to save a picture
of the check-list box)
"""
import os
import sys
import time

from PIL import Image

from xsession import Failure, XSession


def check(condition, message):
    if not condition:
        raise Failure(message)


def main(probe_path, screenshot):
    with XSession() as x:
        probe = x.start_program([probe_path], name="Sheets Probe", interactive=True)
        probe.expect("ready", what="the probe to start")
        x.tool("xdotool", "windowactivate", "--sync", probe.window)

        def where():
            probe.send("where")
            found = {}
            while True:
                line = probe.expect(lambda l: l.startswith("geometry ") or l == "ok where")
                if line == "ok where":
                    return found
                _, name, gx, gy, w, h = line.split()
                found[name] = (int(gx), int(gy), int(w), int(h))

        def centre(rect, dx=0):
            return rect[0] + rect[2] // 2 + dx, rect[1] + rect[3] // 2

        def move(point):
            x.tool("xdotool", "mousemove", "--sync", str(point[0]), str(point[1]))

        def click(point):
            move(point)
            x.tool("xdotool", "click", "1")

        def ask(command, prefix):
            probe.send(command)
            line = probe.expect(prefix, what=command)
            probe.expect("ok " + command)
            return line[len(prefix):]

        def owners_told():
            """What the list told its owners after a release: the lines up to the checks
            that end it, and any more that come soon after."""
            lines = probe.lines_until("checks ", what="the owners told") + probe.drain(0.5)
            return [l for l in lines if l.startswith(("owner ", "checks "))]

        # Write-backs are counted from every line the probe has said since the mark, those
        # read while waiting for an answer too.
        mark = [0]

        def collect(settle=0.5):
            probe.drain(settle)

        def writebacks(count):
            """The write-backs since the mark once `count` have come (or 10 s have passed), with
            any that follow soon after."""
            deadline = time.monotonic() + 10
            found = lambda: [l for l in probe.seen[mark[0]:] if l.startswith("writeback ")]
            while len(found()) < count and time.monotonic() < deadline:
                probe.drain(0.2)
            probe.drain(0.3)
            return found()

        places = where()
        # A click into a field selects its whole text: what is typed replaces it.
        click(centre(places["field500"], 10))
        x.tool("xdotool", "type", "--delay", "20", "hello")
        collect()
        check(ask("text 500", "text 500 ").strip() == "hello", "the typed text did not replace the old one")
        # Enter moves on to the other field and writes the first back, once.
        x.keys("Return")
        collect()
        check(ask("focus", "focus ").strip() == "501", "Enter did not move to the next field")
        x.tool("xdotool", "type", "--delay", "20", "47 30")
        click(centre(places["field500"]))
        collect()
        told = writebacks(2)
        check(told == ["writeback 500 hello", "writeback 501 47 30"], "write-backs of the embedded sheet: %s" % told)

        # The modal sheet: Enter in a field moves on and leaves the sheet open.
        mark[0] = len(probe.seen)
        probe.send("modal")
        probe.expect("ok modal")
        modal = x.tool("xdotool", "search", "--sync", "--onlyvisible", "--name", "Modal Sheet").split()[0]
        x.tool("xdotool", "windowactivate", "--sync", modal)
        geometry = x.tool("xdotool", "getwindowgeometry", "--shell", modal)
        values = dict(l.split("=") for l in geometry.split() if "=" in l)
        # The first field of the modal page has the focus; type over it and press Enter.
        x.keys("ctrl+a")
        x.tool("xdotool", "type", "--delay", "20", "12")
        x.keys("Return")
        collect(0.8)
        check(not any(l.startswith("modal closed") for l in probe.seen), "Enter closed the modal sheet")
        check(x.tool("xdotool", "search", "--onlyvisible", "--name", "Modal Sheet", check=False).strip() != "",
              "the modal sheet is gone after Enter")
        x.keys("Return")
        collect()
        os.makedirs(os.path.dirname(screenshot), exist_ok=True)
        x.tool("import", "-window", "root", os.path.splitext(screenshot)[0] + "-modal.png")
        x.keys("Escape")
        probe.expect("modal closed 2", what="Escape to cancel the modal sheet")
        collect()
        # Field 500 had the focus when the modal sheet took it: that is a leaving too.
        told = writebacks(3)
        check(told == ["writeback 500 hello", "writeback 510 12", "writeback 511 delta"],
              "write-backs of the modal sheet: %s (window %s)" % (told, values))

        # The check-list box: press on a square, off and release: no toggle, owners told;
        # press and release on it: one toggle.
        x.tool("xdotool", "windowactivate", "--sync", probe.window)
        probe.send("page 1")
        probe.expect("ok page 1")
        # The list learns where its squares are as it draws them: until the page has been
        # drawn they have no size.
        deadline = time.monotonic() + 20
        while True:
            places = where()
            square = places["square0"]
            if square[2] > 0 and square[3] > 0:
                break
            check(time.monotonic() < deadline, "the check-list box was not drawn: %s" % places)
            time.sleep(0.1)
        inside = centre(square)
        move(inside)
        x.tool("xdotool", "mousedown", "1")
        move((square[0] + 60, inside[1]))
        x.tool("xdotool", "mouseup", "1")
        told = owners_told()
        check(told == ["owner console", "owner devices", "checks 0101010101"],
              "a release off the square: %s" % told)
        click(inside)
        told = owners_told()
        check(told == ["owner console", "owner devices", "checks 1101010101"],
              "a click on the square: %s" % told)
        move((square[0] + 200, square[1] + 200))
        probe.drain(0.3)
        os.makedirs(os.path.dirname(screenshot), exist_ok=True)
        x.tool("import", "-window", "root", screenshot)
        picture = Image.open(screenshot).convert("RGB")
        left, top, w, h = square
        dark = lambda p: sum(picture.getpixel(p)) < 200
        diagonal = [(left + i, top + i) for i in range(1, w - 1)]
        anti = [(left + i, top + h - 1 - i) for i in range(1, w - 1)]
        check(all(dark(p) for p in diagonal) and all(dark(p) for p in anti),
              "no X in the first square of the screenshot %s" % screenshot)
        check(not dark((left + w // 2, top + 1)), "the square is filled, not crossed")
        probe.send("quit")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
