#!/usr/bin/python3
"""The test session's keys, against xev's record of what a window receives: a chord whose
press closes its window (Ctrl+Return on xmessage's default button, as Alt+F4 closes a window)
leaves no key held, and the next program started on the display takes every key pressed for
it, once; a key held for longer than the server's repeat delay is one press and one release;
a key a test presses and never releases stops the next start and the end of the test, both
naming the key.

Usage: e2e_session.py
"""
import re
import time

from xsession import Failure, XSession, run_test
from e2e_helmora import check, wait_for


def start_xev(x, name):
    app = x.start_program(["xev", "-event", "keyboard", "-name", name], name="^%s$" % name, interactive=True)
    x.tool("xdotool", "windowactivate", "--sync", app.window)
    app.drain(0.3)
    return app


def key_events(app, settle=1.0):
    """The (press or release, key name) pairs xev has reported."""
    events, kind = [], None
    for line in app.drain(settle):
        if line.startswith(("KeyPress", "KeyRelease")):
            kind = line.split()[0]
        match = re.search(r"keysym 0x[0-9a-f]+, (\w+)\)", line)
        if kind and match:
            events.append((kind, match.group(1)))
            kind = None
    return events


def main():
    with XSession() as x:
        # The chord's press closes the window before its keys are released; the next window
        # gets its keys, each once.
        first = x.start_program(["xmessage", "-name", "closing", "-buttons", "OK:0", "-default", "OK", "Closing"],
                                name="^closing$")
        x.tool("xdotool", "windowactivate", "--sync", first.window)
        x.keys("ctrl+Return")
        wait_for("the window closed by Ctrl+Return", lambda: first.process.poll() is not None, 20)
        check(x.held() == ([], []), "held after the chord that closed its window: %s" % (x.held(),))
        second = start_xev(x, "second")
        x.keys("a", "shift+b")
        events = [e for e in key_events(second) if e[1] in ("a", "B", "b", "Shift_L")]
        check(events == [("KeyPress", "a"), ("KeyRelease", "a"), ("KeyPress", "Shift_L"), ("KeyPress", "B"),
                         ("KeyRelease", "B"), ("KeyRelease", "Shift_L")],
              "the window after Alt+F4 received %s" % events)

        # A key held past the repeat delay is pressed once.
        x.tool("xdotool", "keydown", "Down")
        time.sleep(1.5)
        x.tool("xdotool", "keyup", "Down")
        events = [e for e in key_events(second) if e[1] == "Down"]
        check(events == [("KeyPress", "Down"), ("KeyRelease", "Down")], "a held Down gave %s" % events)

    # A key pressed and never released: the next start fails, and so does the test's end,
    # each naming the key.
    started = ended = None
    try:
        with XSession() as x:
            x.tool("xdotool", "keydown", "F4")
            try:
                x.start_program(["xev", "-name", "third"])
            except Failure as failure:
                started = str(failure)
    except Failure as failure:
        ended = str(failure)
    check(started and "70 F4" in started, "the start with F4 held: %s" % started)
    check(ended and "70 F4" in ended and "end of the test" in ended, "the end with F4 held: %s" % ended)
    print("session: a chord that closes its window leaves nothing held, keys reach the next window once, "
          "a held key repeats not, "
          "a key left held stops the next start and the end")


if __name__ == "__main__":
    run_test(main)
