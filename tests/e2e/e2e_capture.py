#!/usr/bin/python3
"""Mouse capture under a real X server, with real pointer events from xdotool.

Usage: e2e_capture.py PROBE  (the capture_probe program)
"""
import sys

from xsession import Failure, XSession, run_test


def parse_event(line):
    _, who, kind, gx, gy, lx, ly, buttons = line.split()
    return who, kind, (int(gx), int(gy)), (int(lx), int(ly)), int(buttons)


def events(lines):
    return [parse_event(line) for line in lines if line.startswith("event ")]


def check(condition, message):
    if not condition:
        raise Failure(message)


def main(probe_path):
    with XSession() as x:
        probe = x.start_program([probe_path], name="Capture Probe", interactive=True)
        probe.expect("ready", what="the probe to start")
        probe.send("where")
        geometry = {}
        for _ in range(2):
            _, who, gx, gy, w, h = probe.expect("geometry ").split()
            geometry[who] = (int(gx), int(gy), int(w), int(h))
        probe.expect("ok where")

        def centre(who, dx=0, dy=0):
            gx, gy, w, h = geometry[who]
            return gx + w // 2 + dx, gy + h // 2 + dy

        def move(point):
            x.tool("xdotool", "mousemove", "--sync", str(point[0]), str(point[1]))

        def local(who, point):
            gx, gy, _, _ = geometry[who]
            return point[0] - gx, point[1] - gy

        seen = []

        def wait_for(match, what):
            """Events up to the first that `match` accepts (kept in `seen`)."""
            def accept(line):
                if not line.startswith("event "):
                    return False
                seen.append(parse_event(line))
                return match(seen[-1])
            probe.expect(accept, timeout=15, what=what)
            return seen

        # 1. With the button up, a move over another widget reaches the owner, in its own
        #    coordinates.
        move(centre("A"))
        probe.send("capture A")
        probe.expect("ok capture A")
        probe.drain()
        seen.clear()
        target = centre("B")
        move(target)
        wait_for(lambda e: e == ("A", "move", target, local("A", target), 0), "A to get the move over B")
        seen.extend(events(probe.drain(0.3)))
        check(not any(e[0] == "B" for e in seen), "B received moves while A held the capture: %s" % seen)

        # 2. With the pointer outside every window of the program, the poll delivers moves.
        outside = (x.size[0] - 40, x.size[1] - 40)
        move(outside)
        wait_for(lambda e: e == ("A", "move", outside, local("A", outside), 0),
                 "A to get a move while the pointer is outside")

        # 3. A press on another widget reaches the owner first, then that widget, at the same
        #    screen point.
        target = centre("B", 10, 5)
        move(target)
        probe.drain()
        seen.clear()
        x.tool("xdotool", "click", "1")
        wait_for(lambda e: e[0] == "B" and e[1] == "press", "B to get the press")
        presses = [e for e in seen if e[1] == "press"]
        check([e[0] for e in presses] == ["A", "B"], "press order: %s" % seen)
        check(presses[0][2] == presses[1][2] == target, "the press moved: %s" % presses)
        check(presses[1][3] == local("B", target), "B got the press elsewhere: %s" % presses)

        # 4. A modal box ends the capture.
        probe.send("release")
        probe.expect("ok release")
        probe.send("capture A")
        probe.expect("ok capture A")
        probe.send("box")
        probe.expect("ok box")
        probe.expect("lost A", what="the capture to end when the box opened")
        box = x.tool("xdotool", "search", "--sync", "--onlyvisible", "--name", "Probe Box").split()[0]
        x.tool("xdotool", "windowactivate", "--sync", box)
        x.keys("Escape")
        probe.expect("box closed")

        # 5. A held-button drag handed from A (in one child window) to B (in another): B gets
        #    the rest of the moves and the release, A nothing more.
        #    The pointer is brought to A under the capture and its move waited for: a move
        #    that reached the program only after the hand-over was asked for would be the
        #    first move, with no button held.
        probe.send("capture A")
        probe.expect("ok capture A")
        seen.clear()
        start = centre("A")
        move(start)
        wait_for(lambda e: e == ("A", "move", start, local("A", start), 0), "A to get the move to its centre")
        probe.send("handover B")
        probe.expect("ok handover B")
        x.tool("xdotool", "mousedown", "1")
        move(centre("A", 10, 0))
        probe.expect("handed A B", what="the hand-over on the first move")
        probe.drain(0.2)
        seen.clear()
        end = centre("A", 30, 10)
        move(end)
        wait_for(lambda e: e[0] == "B" and e[1] == "move" and e[2] == end and e[3] == local("B", end),
                 "B to get the rest of the drag")
        x.tool("xdotool", "mouseup", "1")
        wait_for(lambda e: e[0] == "B" and e[1] == "release", "B to get the release")
        seen.extend(events(probe.drain(0.3)))
        check(not any(e[0] == "A" for e in seen), "A still got events after the hand-over: %s" % seen)

        probe.send("release")
        probe.send("quit")
    print("capture: all checks passed")


if __name__ == "__main__":
    run_test(main, sys.argv[1])
