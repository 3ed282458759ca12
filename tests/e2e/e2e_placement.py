#!/usr/bin/python3
"""Main-window placements under a window manager: the normal rectangle is the client area
(the window manager's frame left out), read back as written, at the screen's left edge too;
a maximised window says so in _NET_WM_STATE and keeps its normal rectangle.

Usage: e2e_placement.py PROBE
"""
import re
import sys

from xsession import Failure, XSession, run_test


def placement(probe):
    probe.send("placement")
    _, show, left, top, right, bottom = probe.expect("placement ").split()
    probe.expect("ok placement")
    return int(show), (int(left), int(top), int(right), int(bottom))


def place(probe, show, rect):
    probe.send("place %d %d %d %d %d" % ((show,) + tuple(rect)))
    probe.expect("ok place")
    probe.drain(0.6)  # the window manager's answer


def client_origin(x, window):
    info = x.tool("xwininfo", "-id", window)
    gx = int(re.search(r"Absolute upper-left X:\s+(-?\d+)", info).group(1))
    gy = int(re.search(r"Absolute upper-left Y:\s+(-?\d+)", info).group(1))
    return gx, gy


def check(condition, message):
    if not condition:
        raise Failure(message)


def main(probe_path):
    with XSession() as x:
        probe = x.start_program([probe_path], name="Capture Probe", interactive=True)
        probe.expect("ready")

        # At the left edge of the screen: what is read back is where the client area is,
        # and writing it back puts the window at the same place.
        place(probe, 1, (0, 40, 600, 440))
        show, first = placement(probe)
        check(show == 1, "show command %d" % show)
        origin = client_origin(x, probe.window)
        check((first[0], first[1]) == origin,
              "the stored rectangle %s is not the client area at %s" % (first, origin))
        check(first[2] - first[0] == 600 and first[3] - first[1] == 400, "size changed: %s" % (first,))
        check(0 <= first[0] <= 10, "the window is not at the left edge: %s" % (first,))
        place(probe, 1, first)
        _, again = placement(probe)
        check(again == first, "written %s, read back %s" % (first, again))

        # Maximised: the window manager says so, and the normal rectangle is kept.
        place(probe, 3, (60, 80, 660, 480))
        show, normal = placement(probe)
        state = x.tool("xprop", "-id", probe.window, "_NET_WM_STATE")
        check("_NET_WM_STATE_MAXIMIZED_VERT" in state and "_NET_WM_STATE_MAXIMIZED_HORZ" in state,
              "not maximised: %s" % state.strip())
        check(show == 3, "show command %d while maximised" % show)
        check(normal[2] - normal[0] == 600 and normal[3] - normal[1] == 400,
              "the normal rectangle was lost while maximised: %s" % (normal,))
        place(probe, 1, normal)
        show, restored = placement(probe)
        check(show == 1 and restored == normal, "restored to %s, expected %s" % (restored, normal))
        state = x.tool("xprop", "-id", probe.window, "_NET_WM_STATE")
        check("MAXIMIZED" not in state, "still maximised: %s" % state.strip())
        probe.send("quit")
    print("placement: all checks passed")


if __name__ == "__main__":
    run_test(main, sys.argv[1])
