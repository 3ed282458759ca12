#!/usr/bin/python3
"""The console's panes of the real program across restarts, under Xvfb and openbox, as a
sailor arranges them. With the plotting grid open: Toggle Console Display twice leaves the
right-hand column exactly as it was (no chart labels left in it). The SOG pane dragged off
the column and the clock shown from the Options sheet's Console page float, each in a frame
of the window manager's; the clock's bottom border dragged up stops at its text's height.
Closed through the menu and started again: both float where they were, framed; the SOG
window moves by its title bar and a double click docks it back under the Boat pane, where
it came from. Then the console hidden, the program closed and started again: no pane shows,
and Toggle Console Display brings the column and the clock back as they were (the clock
where it was and as large).

Usage: e2e_helmora_panes.py HELMORA SCREENSHOT_DIR
"""
import os
import subprocess
import sys

from PIL import Image

from xsession import Failure, XSession
from e2e_helmora import GRID_TITLE, activate, check, key, main_window, named, wait_for, window_name
from e2e_helmora_console import RED, box_of, pane_tops, settled_geometry


def shot(x, out_dir, name):
    x.tool("xdotool", "sleep", "1")
    path = os.path.join(out_dir, "helmora-panes-%s.png" % name)
    x.tool("import", "-window", "root", path)
    return Image.open(path).convert("RGB")


def framed(x, window, what):
    extents = x.tool("xprop", "-id", window, "_NET_FRAME_EXTENTS", check=False)
    values = extents.split("= ")[1].strip() if "= " in extents else ""
    check(values and values != "0, 0, 0, 0", "%s has no frame of the window manager's: %s" % (what, extents.strip()))
    # left, right, top, bottom
    return [int(v) for v in values.split(",")]


def drag(x, start, end, steps=20):
    x.tool("xdotool", "mousemove", "--sync", str(start[0]), str(start[1]))
    x.tool("xdotool", "sleep", "0.4")
    x.tool("xdotool", "mousedown", "1")
    x.tool("xdotool", "sleep", "0.3")
    for s in range(1, steps + 1):
        x.tool("xdotool", "mousemove", "--sync", str(start[0] + (end[0] - start[0]) * s // steps),
               str(start[1] + (end[1] - start[1]) * s // steps))
        x.tool("xdotool", "sleep", "0.05")
    x.tool("xdotool", "sleep", "0.3")
    x.tool("xdotool", "mouseup", "1")
    x.tool("xdotool", "sleep", "0.5")


def column(image):
    """The fix indicator (red: no fix comes) in the right-hand column and the tops of the
    panes above it."""
    red = box_of(image, RED, image.size[0] * 3 // 4)
    return (red, pane_tops(image, red)) if red else (None, [])


def start(x, helmora, out_dir, name):
    """The program started on the home; with no chart window saved the Open Chart dialog
    comes, and Return opens the plotting grid."""
    app = x.start_program([helmora])
    window = wait_for("the main window", lambda: main_window(x), 90)
    if window_name(x, window) != GRID_TITLE:
        chooser = wait_for("the Open Chart dialog or the grid",
                           lambda: named(x, "Open Chart") or window_name(x, window) == GRID_TITLE, 60)
        if chooser is not True:
            activate(x, chooser)
            key(x, "Return")
    wait_for("the grid's window", lambda: window_name(x, window) == GRID_TITLE, 30)
    return app, window, shot(x, out_dir, name)


def close(x, app, window):
    """Helmora > Exit, by the menu's keys (each key pressed and released)."""
    activate(x, window)
    key(x, "alt+h", "x")
    try:
        code = app.process.wait(timeout=40)
    except subprocess.TimeoutExpired:
        raise Failure("helmora did not end within 40 s of Helmora > Exit")
    check(code == 0, "helmora ended with exit code %d" % code)


def toggle_console(x, window):
    activate(x, window)
    key(x, "alt+w", "t")


def main(helmora, out_dir):
    os.makedirs(out_dir, exist_ok=True)
    with XSession() as x:
        folder = os.path.join(x.home, ".config", "helmora")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "helmora.ini"), "w") as f:
            f.write("[General]\nStartupTipsEnabled=F\nRunCount=1\n")

        app, window, first = start(x, helmora, out_dir, "start")
        red, tops = column(first)
        check(red is not None and len(tops) >= 9, "no column of panes: %s %s" % (red, tops))

        # Toggle Console Display twice: the column as it was, nothing of the chart in it.
        toggle_console(x, window)
        hidden = shot(x, out_dir, "hidden")
        check(column(hidden)[0] is None, "the indicator shows while the console is hidden")
        toggle_console(x, window)
        again = shot(x, out_dir, "shown-again")
        check(column(again) == (red, tops), "the column after Toggle Console Display twice: %s, before: %s"
              % (column(again), (red, tops)))
        # Below the Cursor Position pane the column is empty: no dark pixel of a chart label.
        below = (red[0] - 12, red[3] + 80) + first.size
        for image, when in ((first, "at the start"), (again, "after Toggle Console Display twice")):
            dark = sum(1 for p in image.crop(below).getdata() if sum(p) < 300)
            check(dark == 0, "%d dark pixels in the column below the panes %s" % (dark, when))

        # The SOG pane (second in the column) dragged off it.
        sog = (red[0] + 20, tops[1] + (tops[2] - tops[1]) // 2)
        drag(x, sog, (sog[0] - 400, sog[1] + 300))
        sog_window = wait_for('a window named "SOG:"', lambda: named(x, "SOG:"), 20)
        framed(x, sog_window, 'the "SOG:" window')
        sog_at = settled_geometry(x, sog_window)

        # The clock, from the Options sheet's Console page (its row second from the end).
        # With a chart window the Tools menu has two items of the letter O (Man Overboard
        # first): the second press reaches Options..., Return opens it.
        activate(x, window)
        key(x, "alt+t", "o", "o")
        shot(x, out_dir, "tools-menu")
        key(x, "Return")
        sheet = wait_for("Helmora Options", lambda: named(x, "Helmora Options"), 20)
        activate(x, sheet)
        key(x, "ctrl+Tab", "ctrl+Tab", "alt+d", "End", "Up", "space", "Return")
        wait_for("the sheet to close", lambda: not named(x, "Helmora Options"), 10)
        clock = wait_for('a window named "Clock"', lambda: named(x, "Clock"), 20)
        left, _, top, bottom = framed(x, clock, "the clock")
        at = settled_geometry(x, clock)
        # Its bottom border dragged up to its top: it keeps the height of its text.
        drag(x, (at[0] + at[2] // 2, at[1] + at[3] + bottom // 2), (at[0] + at[2] // 2, at[1] + 1), 10)
        squeezed = settled_geometry(x, clock)
        shot(x, out_dir, "clock-squeezed")
        check(squeezed[3] >= at[3] - 1, "the clock's border dragged up left it %d pixels high (of %d)"
              % (squeezed[3], at[3]))
        clock_at = squeezed
        close(x, app, window)

        # Started again: both float where they were, in frames.
        app, window, restarted = start(x, helmora, out_dir, "restarted")
        sog_window = wait_for('the "SOG:" window back', lambda: named(x, "SOG:"), 20)
        clock = wait_for("the clock back", lambda: named(x, "Clock"), 20)
        _, _, top, _ = framed(x, sog_window, 'the "SOG:" window after the restart')
        framed(x, clock, "the clock after the restart")
        back = settled_geometry(x, sog_window)
        check(back == sog_at, 'the "SOG:" window at %s, not %s' % (back, sog_at))
        clock_back = settled_geometry(x, clock)
        check(clock_back[:2] == clock_at[:2], "the clock at %s, not %s" % (clock_back, clock_at))
        # Moved by its title bar.
        drag(x, (back[0] + 20, back[1] - top // 2), (back[0] - 80, back[1] - top // 2 - 40), 10)
        moved = settled_geometry(x, sog_window)
        check(abs(moved[0] - (back[0] - 100)) <= 3 and abs(moved[1] - (back[1] - 40)) <= 3,
              'the "SOG:" window dragged by its title to %s from %s' % (moved, back))
        # A double click docks it back where it came from: the column as at the start.
        x.tool("xdotool", "mousemove", "--sync", str(moved[0] + 20), str(moved[1] + moved[3] // 2))
        x.tool("xdotool", "click", "--repeat", "2", "--delay", "80", "1")
        wait_for('the "SOG:" window to dock', lambda: not named(x, "SOG:"), 10)
        docked = shot(x, out_dir, "docked-back")
        check(column(docked) == (red, tops), "the column after the double click: %s, at the start: %s"
              % (column(docked), (red, tops)))

        # The console hidden at close stays hidden at the start and comes back by the command.
        toggle_console(x, window)
        wait_for("the clock to hide with the console", lambda: not named(x, "Clock"), 10)
        close(x, app, window)
        app, window, hidden = start(x, helmora, out_dir, "restarted-hidden")
        check(column(hidden)[0] is None, "a pane of the console hidden at close shows after the start")
        check(not named(x, "Clock"), "the clock shows after the start with the console hidden")
        toggle_console(x, window)
        clock = wait_for("the clock back with the console", lambda: named(x, "Clock"), 10)
        shown = shot(x, out_dir, "shown-after-restart")
        check(column(shown) == (red, tops), "the column after Toggle Console Display: %s, before: %s"
              % (column(shown), (red, tops)))
        framed(x, clock, "the clock shown again")
        clock_shown = settled_geometry(x, clock)
        check(clock_shown == clock_back, "the clock shown again at %s, not %s (where it was, as large as it was)"
              % (clock_shown, clock_back))
        close(x, app, window)
    print("ok: the column unchanged by two toggles; SOG and the clock floating framed across a restart, "
          "the clock at least its text's height, SOG moved and docked back in place; the hidden console "
          "back after a restart")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1], sys.argv[2]))
    except Failure as e:
        print("FAIL: %s" % e)
        sys.exit(1)
