#!/usr/bin/python3
"""The floating property frame under a real X server with a window manager: a latitude
typed into the General page of mark A and a click into the main window move the mark, its
longitude unchanged; a name typed for mark A, then a click in the main window that selects mark B before the field has lost
its focus; A is renamed, B is not. The frame never takes the activation when it shows.

With the shared fixtures, a real NOAA chart (11361_2.KAP, read in place) in the frame: its
four pages shown in turn with Ctrl+Page Down, photographed, and their texts what the chart's
header says.

Usage: e2e_propsheet.py PROBE SCREENSHOT [FIXTURES]  (the propsheet_probe program; where to
save a picture of the frame; the shared fixtures folder)
"""
import os
import sys
import time

from xsession import Failure, XSession, run_test


def check(condition, message):
    if not condition:
        raise Failure(message)


def main(probe_path, screenshot, fixtures=None):
    with XSession() as x:
        probe = x.start_program([probe_path], name="Property Probe", interactive=True)
        probe.expect("ready", what="the probe to start")
        x.tool("xdotool", "windowactivate", "--sync", probe.window)

        def ask(command, prefix):
            probe.send(command)
            line = probe.expect(prefix, what=command)
            probe.expect("ok " + command)
            return line[len(prefix):]

        def where():
            probe.send("where")
            found = {}
            while True:
                line = probe.expect(lambda l: l.startswith("geometry ") or l == "ok where")
                if line == "ok where":
                    return found
                _, name, gx, gy, w, h = line.split()
                found[name] = (int(gx), int(gy), int(w), int(h))

        def click(rect):
            x.tool("xdotool", "mousemove", "--sync", str(rect[0] + rect[2] // 2), str(rect[1] + rect[3] // 2))
            x.tool("xdotool", "click", "1")

        frames = x.tool("xdotool", "search", "--sync", "--onlyvisible", "--name", "^Mark$").split()
        check(frames, "no frame window named Mark")
        # Shown without activation: the main window stays the active one.
        active = x.tool("xdotool", "getactivewindow").strip()
        check(active == probe.window, "the frame took the activation (active %s, main %s)" % (active, probe.window))

        places = where()
        click(places["latitude"])
        time.sleep(0.3)
        x.tool("xdotool", "type", "--delay", "20", "12 30.000 N")
        time.sleep(0.2)
        main_area = places["main"]
        click((main_area[0] + 200, main_area[1] + 150, 20, 20))
        time.sleep(0.5)
        position = [float(v) for v in ask("position", "position ").split()]
        check(abs(position[0] - 12.5) < 1e-9 and abs(position[1] - 122.25) < 1e-9,
              "mark A after its latitude was typed: %s" % position)

        click(places["name"])
        time.sleep(0.3)
        x.tool("xdotool", "type", "--delay", "20", "Anchorage")
        time.sleep(0.2)
        os.makedirs(os.path.dirname(screenshot), exist_ok=True)
        x.tool("import", "-window", "root", screenshot)
        click(places["select"])
        time.sleep(0.8)
        names = ask("names", "names ").split()
        check(names == ["Anchorage", "B"], "names after selecting B: %s" % names)
        check(ask("title", "title ") == "Mark", "the frame's title changed for a mark after a mark")
        # A late focus change writes nothing more.
        x.tool("xdotool", "windowactivate", "--sync", probe.window)
        time.sleep(0.5)
        names = ask("names", "names ").split()
        check(names == ["Anchorage", "B"], "names after the focus left the field: %s" % names)

        probe.send("route")
        probe.expect("ok route")
        x.tool("xdotool", "search", "--sync", "--onlyvisible", "--name", "^Route$")

        # Hidden, then shown by the program: it comes up without taking the activation.
        probe.send("hide")
        probe.expect("ok hide")
        time.sleep(0.5)
        check(not x.tool("xdotool", "search", "--onlyvisible", "--name", "^Route$", check=False).split(),
              "the frame is still visible after hide")
        x.tool("xdotool", "windowactivate", "--sync", probe.window)
        probe.send("force")
        probe.expect("ok force")
        x.tool("xdotool", "search", "--sync", "--onlyvisible", "--name", "^Mark$")
        time.sleep(0.8)
        active = x.tool("xdotool", "getactivewindow").strip()
        check(active == probe.window, "the frame took the activation when shown (active %s, main %s)"
              % (active, probe.window))
        names = ask("names", "names ").split()
        check(names == ["Anchorage", "B"], "names after the frame was shown again: %s" % names)
        probe.send("none")
        probe.expect("ok none")
        x.tool("xdotool", "search", "--sync", "--onlyvisible", "--name", "^No Selection$")
        time.sleep(0.3)
        x.tool("import", "-window", "root", os.path.splitext(screenshot)[0] + "-none.png")
        if fixtures and os.path.isdir(os.path.join(fixtures, "charts", "noaa")):
            chart_pages(x, probe, os.path.join(fixtures, "charts", "noaa", "11361_2.KAP"), screenshot)
        else:
            print("e2e_propsheet: the chart pages skipped: no shared fixtures")
        probe.send("quit")
        probe.expect("ok quit")
    print("e2e_propsheet: passed")


def chart_pages(x, probe, kap, screenshot):
    probe.send("chart " + kap)
    probe.expect(lambda l: l in ("ok chart " + kap, "error chart"), what="the chart")
    check(probe.seen[-1] != "error chart", "the probe could not open %s" % kap)
    frame = x.tool("xdotool", "search", "--sync", "--onlyvisible", "--name", "^Chart$").split()[0]
    x.tool("xdotool", "windowactivate", "--sync", frame)
    time.sleep(0.5)
    base = os.path.splitext(screenshot)[0]
    shots = []
    for i, name in enumerate(("general", "boundaries", "edition", "technical")):
        if i:
            x.keys("ctrl+Next")
            time.sleep(0.5)
        shot = "%s-chart-%s.png" % (base, name)
        out = x.tool("xwininfo", "-id", frame)
        g = [int(line.split(":")[1]) for line in out.splitlines()
             if line.strip().startswith(("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))]
        x.tool("import", "-window", "root", "-crop", "%dx%d+%d+%d" % (g[2], g[3], g[0], g[1]), "+repage", shot)
        with open(shot, "rb") as f:
            shots.append(f.read())
        check(i == 0 or shots[-1] != shots[-2], "the chart's %s page looks as the page before" % name)
    probe.send("texts")
    texts = {}
    while True:
        line = probe.expect(lambda l: l.startswith("text ") or l == "ok texts", what="the texts")
        if line == "ok texts":
            break
        _, ident, *value = line.split(" ", 2)
        texts[int(ident)] = value[0] if value else ""
    with open(kap, "rb") as f:
        header = f.read(4000).split(b"\x1a")[0].decode("latin-1")
    want = {"NA=SOUTHWEST PASS": texts.get(1117), "SC=40000": texts.get(1962, "").replace("1:", "SC="),
            "SE=73": texts.get(1121), "RE=01": texts.get(1123), "ED=02/01/2006": texts.get(1122),
            "UN=FEET": texts.get(1119), "PR=MERCATOR": texts.get(1120), "GD=NAD83": texts.get(1554),
            "SD=MEAN LOWER LOW WATER": texts.get(1553)}
    for field, shown in want.items():
        check(field in header, "the chart's header lost %s" % field)
        check(shown is not None and field.split("=", 1)[1] == shown.split("=", 1)[-1],
              "the pages show %r for %s" % (shown, field))
    check(texts.get(1118) == "11361_2", "the chart's number shows %r" % texts.get(1118))
    check(texts.get(1124, "").endswith("N") and texts.get(1125, "").endswith("W"),
          "the NW corner shows %r %r" % (texts.get(1124), texts.get(1125)))


if __name__ == "__main__":
    run_test(main, sys.argv[1], sys.argv[2], sys.argv[3] if len(sys.argv) > 3 else None)
