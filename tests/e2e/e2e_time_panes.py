#!/usr/bin/python3
"""The clock and the count-down timer under a window manager, as a sailor uses them: the
clock's glyphs change from one second to the next; a right click on the timer, "5
Minutes" and then "Start" from its menu set it going, and its glyphs change a few seconds
later; "Set..." from the same menu opens the time dialog, "1" typed as the hours and
Return set it to an hour. The boat's position pane shows its name, labels and values.

Usage: e2e_time_panes.py PROBE [SCREENSHOT_DIR]
"""
import os
import sys
import tempfile
import time

from PIL import Image

from e2e_panes import check, where, shot, ink_span, wait_for
from xsession import XSession, run_test

BOAT, CLOCK, TIMER = "59624", "59616", "59617"


def timer_state(probe):
    probe.send("timer")
    line = probe.expect(lambda l: l.startswith("timer "), what="the timer's state")
    probe.expect("ok timer")
    f = line.split(" ", 3)
    return {"running": f[1] == "1", "remaining": int(f[2]), "text": f[3]}


def menu_choice(x, pane, downs):
    """A right click on a pane and the menu item `downs` rows down."""
    x.tool("xdotool", "mousemove", str(pane["x"] + pane["w"] // 2), str(pane["y"] + pane["h"] // 2), "click", "3")
    time.sleep(0.5)
    x.keys(*(["Down"] * downs), "Return")


def visible_windows(x):
    out = x.tool("xdotool", "search", "--onlyvisible", "--classname", "pane_probe", check=False)
    return set(out.split())


def main(probe_path, out_dir):
    with XSession() as x:
        probe = x.start_program([probe_path], name="Pane Probe", interactive=True)
        probe.expect("ready")
        time.sleep(0.5)
        panes = where(probe)
        for name, pane in (("boat", BOAT), ("clock", CLOCK), ("timer", TIMER)):
            check(pane in panes and panes[pane]["visible"] and not panes[pane]["floating"],
                  "the %s pane is not docked and shown: %s" % (name, panes.get(pane)))
        boat, clock, timer = panes[BOAT], panes[CLOCK], panes[TIMER]
        check(ink_span(shot(x, os.path.join(out_dir, "time-panes-boat.png"), boat)) > boat["w"] // 2,
              "the boat's pane shows too little text")

        # The clock's area, 1.5 s apart.
        first = shot(x, os.path.join(out_dir, "time-panes-clock-1.png"), clock)
        time.sleep(1.5)
        second = shot(x, os.path.join(out_dir, "time-panes-clock-2.png"), clock)
        check(list(first.getdata()) != list(second.getdata()), "the clock did not change in 1.5 s")

        # 5 Minutes, then Start.
        before = shot(x, os.path.join(out_dir, "time-panes-timer-0.png"), timer)
        menu_choice(x, timer, 3)  # "&5 Minutes"
        wait_for(lambda: timer_state(probe)["remaining"] == 300, "the timer to be set to 5 minutes")
        menu_choice(x, timer, 2)  # "&Start"
        state = wait_for(lambda: (lambda s: s if s["running"] else None)(timer_state(probe)), "the timer to start")
        time.sleep(0.3)
        started = shot(x, os.path.join(out_dir, "time-panes-timer-1.png"), timer)
        check(list(started.getdata()) != list(before.getdata()), "the timer did not show 5 minutes")
        time.sleep(2.5)
        later = shot(x, os.path.join(out_dir, "time-panes-timer-2.png"), timer)
        check(list(later.getdata()) != list(started.getdata()), "the timer's glyphs did not change while running")
        state = timer_state(probe)
        check(state["running"] and 290 <= state["remaining"] < 300, "the timer is not counting down: %s" % state)

        # Set... opens the time dialog; 1 hour typed and Return.
        known = visible_windows(x)
        menu_choice(x, timer, 5)  # "&Set..."
        dialog = wait_for(lambda: (lambda new: sorted(new)[0] if new else None)(visible_windows(x) - known),
                          "the time dialog to open")
        name = x.tool("xdotool", "getwindowname", dialog, check=False).strip()
        check(name in ("", "pane_probe"), "the time dialog has a caption: %r" % name)
        x.tool("import", "-window", "root", os.path.join(out_dir, "time-panes-dialog.png"))
        x.tool("xdotool", "windowactivate", "--sync", dialog, check=False)
        time.sleep(0.3)
        x.keys("ctrl+a")
        x.tool("xdotool", "type", "1")
        x.keys("Return")
        wait_for(lambda: not (visible_windows(x) - known), "the time dialog to close")
        state = wait_for(lambda: (lambda s: s if s["remaining"] > 3000 else None)(timer_state(probe)),
                         "the timer to take the hour")
        check(3590 <= state["remaining"] <= 3600, "the timer was not set to an hour: %s" % state)
        time.sleep(0.3)
        hour = shot(x, os.path.join(out_dir, "time-panes-timer-3.png"), timer)
        check(list(hour.getdata()) != list(later.getdata()), "the timer's glyphs did not change after Set...")
        probe.send("quit")
    print("time panes: all checks passed")


if __name__ == "__main__":
    out = sys.argv[2] if len(sys.argv) > 2 else tempfile.mkdtemp(prefix="time-panes-")
    os.makedirs(out, exist_ok=True)
    run_test(main, sys.argv[1], out)
