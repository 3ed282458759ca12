#!/usr/bin/python3
"""The list box and the drop-down list under a real X server, with real pointer and key
events from xdotool: the user's clicks, keys and double clicks are notified, the program's
own refill is not and keeps the selection and the top row; a choice from the drop-down
list's popup is notified once. A screenshot of the screen is saved.

Usage: e2e_lists.py PROBE SCREENSHOT  (the list_probe program)
"""
import os
import sys

from xsession import Failure, XSession, run_test


def check(condition, message):
    if not condition:
        raise Failure(message)


def notices(lines):
    return [line for line in lines if line.startswith(("selchange ", "dblclk "))]


def main(probe_path, screenshot):
    with XSession() as x:
        probe = x.start_program([probe_path], name="List Probe", interactive=True)
        probe.expect("ready", what="the probe to start")

        def where():
            probe.send("where")
            rows, popup, drop = {}, {}, None
            while True:
                line = probe.expect(lambda l: l.startswith(("row ", "rect ", "ok where")), what="the rectangles")
                if line == "ok where":
                    return rows, popup, drop
                parts = line.split()
                if parts[0] == "rect":
                    drop = tuple(int(v) for v in parts[2:6])
                else:
                    target = rows if parts[1] == "list" else popup
                    target[int(parts[2])] = tuple(int(v) for v in parts[3:7])

        def centre(rect):
            return rect[0] + rect[2] // 2, rect[1] + rect[3] // 2

        def click(point, repeat=1, button=1):
            x.tool("xdotool", "mousemove", "--sync", str(point[0]), str(point[1]))
            x.tool("xdotool", "click", "--repeat", str(repeat), "--delay", "80", str(button))

        def state():
            probe.send("state")
            _, sel, top, drop = probe.expect("state ", what="the state").split()
            probe.expect("ok state")
            return int(sel), int(top), int(drop)

        rows, _, drop = where()
        check(len(rows) >= 5, "too few rows shown: %s" % rows)

        # A click selects and notifies once; a click on the selected row changes nothing.
        click(centre(rows[2]))
        probe.expect("selchange list 2", what="the click's notice")
        click(centre(rows[2]))
        extra = notices(probe.drain(0.5))
        check(not extra, "a click on the selected row was notified: %s" % extra)

        # An arrow key moves the selection and notifies.
        x.keys("Down")
        probe.expect("selchange list 3", what="the arrow key's notice")

        # A double click on a row.
        click(centre(rows[1]), repeat=2)
        probe.expect("dblclk list 1", what="the double click")
        lines = probe.drain(0.5)
        check(not [l for l in notices(probe.seen[-20:] + lines) if l.startswith("dblclk") and l != "dblclk list 1"],
              "other double clicks: %s" % lines)

        # The wheel scrolls without changing the selection; the refill keeps both.
        click(centre(rows[4]), repeat=3, button=5)
        extra = notices(probe.drain(0.5))
        check(not extra, "the wheel was notified: %s" % extra)
        sel, top, _ = state()
        check(sel == 1 and top > 0, "after the wheel: selection %d, top row %d" % (sel, top))
        probe.send("refill")
        probe.expect("ok refill")
        extra = notices(probe.drain(0.5))
        check(not extra, "the refill was notified: %s" % extra)
        check(state()[:2] == (sel, top), "the refill lost the selection or the top row")

        # A choice from the popup of the drop-down list.
        click(centre(drop))
        popup = {}
        for _ in range(30):
            _, popup, _ = where()
            if popup:
                break
            x.tool("xdotool", "sleep", "0.1")
        check(len(popup) == 4, "the popup shows %s" % popup)
        click(centre(popup[1]))
        probe.expect("selchange drop 1", what="the popup choice")
        extra = notices(probe.drain(0.5))
        check(not extra, "more notices after the popup choice: %s" % extra)
        check(state()[2] == 1, "the choice was not kept")
        probe.send("refill")
        probe.expect("ok refill")
        check(not notices(probe.drain(0.5)), "the selector's refill was notified")

        os.makedirs(os.path.dirname(os.path.abspath(screenshot)), exist_ok=True)
        x.tool("import", "-window", "root", screenshot)
        probe.send("quit")
    print("lists: notices as expected, screenshot at", screenshot)


if __name__ == "__main__":
    run_test(main, sys.argv[1], sys.argv[2])
