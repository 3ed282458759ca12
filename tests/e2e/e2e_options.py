#!/usr/bin/python3
"""The Options sheet in HELMORA as a user works it, under Xvfb and openbox with a fresh HOME
whose settings map COM3 and COM5 to socat pseudo-terminals: Tools > Options opens "Helmora
Options"; COM3 checked in Input Ports and KPH chosen on Units, then OK: the settings hold
both, and a Magellan GPS's capture written to COM3 turns the fix indicator green. Opened
again: a device added on Ports: Prioritize with the dialog's defaults, COM5 checked in
Autopilot Ports, Configure Autopilot with RMC and GLL and the talker "GP", then OK: the far
end of COM5 receives sentences that python3-nmea2 parses with their checksums, talker GP,
RMC among them; after the program closes the device is the row of `device` in navobj.mdb.

Usage: e2e_options.py HELMORA FIXTURES SCREENSHOT_DIR
"""
import configparser
import os
import re
import select
import sqlite3
import subprocess
import sys
import time

import pynmea2
from PIL import Image

from xsession import Failure, XSession, run_test

GREEN = (0, 255, 0)  # the fix indicator's "GPS OK"


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_for(what, predicate, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = predicate()
        if found:
            return found
        time.sleep(0.2)
    raise Failure("timed out waiting for %s" % what)


def window_name(x, window):
    out = x.tool("xprop", "-id", window, "WM_NAME", check=False)
    match = re.search(r'= "(.*)"', out)
    return match.group(1) if match else None


def named(x, title):
    out = x.tool("xdotool", "search", "--onlyvisible", "--class", "helmora", check=False)
    for w in out.split():
        if window_name(x, w) == title:
            return w
    return None


def main_window(x):
    out = x.tool("xdotool", "search", "--onlyvisible", "--class", "helmora", check=False)
    for w in out.split():
        name = window_name(x, w)
        if name is not None and re.match(r"^Helmora( - |$)", name):
            return w
    return None


def key(x, *keys):
    x.keys(*keys, delay=0.3)


def activate(x, window):
    x.tool("xdotool", "windowactivate", "--sync", window, check=False)
    x.tool("xdotool", "sleep", "0.3")


def shot(x, path):
    x.tool("xdotool", "sleep", "0.5")
    x.tool("import", "-window", "root", path)
    return path


def count_colour(path, colour):
    """The pixels of the picture within 2 of the colour in each channel. (Counted from the
    picture's colour table: ImageMagick's -fx takes many seconds a picture on a loaded
    machine, which the waits for the program would be charged with.)"""
    with Image.open(path) as image:
        colours = image.convert("RGB").getcolors(maxcolors=1 << 24)
    return sum(n for n, c in colours if all(abs(a - b) <= 2 for a, b in zip(c, colour)))


def settings(home):
    path = os.path.join(home, ".config", "helmora", "helmora.ini")
    parser = configparser.RawConfigParser(strict=False, interpolation=None)
    parser.optionxform = str
    parser.read(path)
    values = {}
    for section in parser.sections():
        for name, value in parser.items(section):
            values[section + "/" + name] = value[1:-1] if len(value) >= 2 and value[0] == value[-1] == '"' else value
    return values


def socat(a, b):
    process = subprocess.Popen(["/usr/bin/socat", "pty,raw,echo=0,link=" + a, "pty,raw,echo=0,link=" + b],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 10
    while not (os.path.exists(a) and os.path.exists(b)):
        if time.monotonic() > deadline:
            raise Failure("socat made no links %s and %s" % (a, b))
        time.sleep(0.05)
    return process


def raw_end(path):
    fd = os.open(path, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
    import termios
    import tty
    tty.setraw(fd, termios.TCSANOW)
    return fd


def write_all(fd, data):
    while data:
        select.select([], [fd], [], 1.0)
        try:
            data = data[os.write(fd, data):]
        except BlockingIOError:
            pass


def read_for(fd, seconds):
    out = b""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        ready, _, _ = select.select([fd], [], [], 0.2)
        if ready:
            try:
                out += os.read(fd, 4096)
            except BlockingIOError:
                pass
    return out.decode("ascii", errors="replace")


def run(helmora, fixtures, out_dir):
    os.makedirs(out_dir, exist_ok=True)
    # A receiver's real fixes (the Humminbird's GGA sentences have quality 8, its simulation
    # mode, which gives no fix).
    capture = os.path.join(fixtures, "nmea", "magellan315.log")
    if not os.path.exists(capture):
        print("SKIP: the shared fixtures are absent (%s)" % capture)
        return
    pairs = []
    with XSession() as x:
        try:
            com3, com3_far = os.path.join(x.home, "com3"), os.path.join(x.home, "com3-far")
            com5, com5_far = os.path.join(x.home, "com5"), os.path.join(x.home, "com5-far")
            pairs.append(socat(com3, com3_far))
            pairs.append(socat(com5, com5_far))
            config = os.path.join(x.home, ".config", "helmora")
            os.makedirs(config, exist_ok=True)
            with open(os.path.join(config, "helmora.ini"), "w") as f:
                f.write("[General]\nStartupTipsEnabled=F\nRunCount=1\nStartDRIfNoGPS=F\n\n"
                        "[SerialPorts]\nCOM3Device=%s\nCOM5Device=%s\n" % (com3, com5))
            app = x.start_program([helmora])
            window = wait_for("the main window", lambda: main_window(x), 60)
            chooser = wait_for("the Open Chart dialog", lambda: named(x, "Open Chart"), 30)
            activate(x, chooser)
            key(x, "Escape")
            wait_for("the Open Chart dialog to close", lambda: not named(x, "Open Chart"), 10)
            before = shot(x, os.path.join(out_dir, "options-before.png"))
            check(count_colour(before, GREEN) < 20, "the fix indicator is green before any fix")

            # Tools > Options: COM3 in Input Ports, KPH on Units, OK.
            activate(x, window)
            key(x, "alt+t", "o")
            sheet = wait_for("Helmora Options", lambda: named(x, "Helmora Options"), 15)
            activate(x, sheet)
            key(x, "alt+i", "Home", "Down", "Down", "space")
            shot(x, os.path.join(out_dir, "options-ports.png"))
            key(x, "ctrl+Tab", "ctrl+Tab", "ctrl+Tab", "alt+k")
            shot(x, os.path.join(out_dir, "options-units.png"))
            key(x, "Return")
            wait_for("the sheet to close", lambda: not named(x, "Helmora Options"), 10)
            values = settings(x.home)
            check(values.get("General/StandardUnits") == "MNN", "StandardUnits %r" % values.get("General/StandardUnits"))
            ports = values.get("General/InputCommPorts", "")
            check(len(ports) == 32 and ports[2] == "T" and ports.count("T") == 1, "InputCommPorts %r" % ports)

            # The capture on COM3 turns the indicator green.
            far = raw_end(com3_far)
            with open(capture, "rb") as f:
                lines = [line.rstrip(b"\r\n") + b"\r\n" for line in f if line.startswith(b"$")]
            green = os.path.join(out_dir, "options-gps-ok.png")
            deadline = time.monotonic() + 30
            sent = 0
            while True:
                for line in lines[sent % len(lines):sent % len(lines) + 20]:
                    write_all(far, line)
                sent += 20
                if count_colour(shot(x, green), GREEN) > 200:
                    break
                check(time.monotonic() < deadline, "the fix indicator did not turn green within 30 s")
            os.close(far)

            # Again: a device on Ports: Prioritize, COM5 for the autopilot with RMC and GLL.
            activate(x, window)
            key(x, "alt+t", "o")
            sheet = wait_for("Helmora Options", lambda: named(x, "Helmora Options"), 15)
            activate(x, sheet)
            # Ctrl+Tab shows Ports: Prioritize with the focus on its first control, Add.
            key(x, "ctrl+Tab", "space")
            device = wait_for("Add Device", lambda: named(x, "Add Device"), 10)
            shot(x, os.path.join(out_dir, "options-add-device.png"))
            activate(x, device)
            key(x, "Return")
            wait_for("Add Device to close", lambda: not named(x, "Add Device"), 10)
            shot(x, os.path.join(out_dir, "options-prioritize.png"))
            activate(x, sheet)
            # Back on Ports: Configure the focus is in Input Ports; two Tabs reach Autopilot
            # Ports (Alt+A is Apply's too, now that a page is modified).
            key(x, "ctrl+shift+Tab", "Tab", "Tab", "Home", "Down", "Down", "Down", "Down", "space", "alt+c")
            pilot = wait_for("Configure Autopilot Settings", lambda: named(x, "Configure Autopilot Settings"), 10)
            activate(x, pilot)
            key(x, "alt+s", "Home")
            key(x, *(["Down"] * 9 + ["space"] + ["Down"] * 7 + ["space"]))
            key(x, "Tab", "ctrl+a")
            x.tool("xdotool", "type", "--delay", "50", "GP")
            shot(x, os.path.join(out_dir, "options-autopilot.png"))
            # Tab takes the completed row and moves on to OK.
            key(x, "Tab", "space")
            wait_for("the autopilot dialog to close", lambda: not named(x, "Configure Autopilot Settings"), 10)
            activate(x, sheet)
            key(x, "alt+i", "Return")
            wait_for("the sheet to close", lambda: not named(x, "Helmora Options"), 10)
            values = settings(x.home)
            ports = values.get("General/AutopilotCommPorts", "")
            check(len(ports) == 32 and ports[4] == "T" and ports.count("T") == 1, "AutopilotCommPorts %r" % ports)
            check(values.get("General/AutopilotTalkerID") == "GP", "AutopilotTalkerID %r" % values.get("General/AutopilotTalkerID"))
            check(values.get("General/AutopilotStringsToSend") == "0x10200",
                  "AutopilotStringsToSend %r" % values.get("General/AutopilotStringsToSend"))

            pilot_far = raw_end(com5_far)
            heard = read_for(pilot_far, 4)
            os.close(pilot_far)
            sentences = []
            for line in heard.splitlines():
                line = line.strip()
                if line:
                    sentences.append(pynmea2.parse(line, check=True))
            check(sentences, "nothing arrived on COM5: %r" % heard[:200])
            check(all(s.talker == "GP" for s in sentences), "talkers %s" % sorted({s.talker for s in sentences}))
            types = {s.sentence_type for s in sentences}
            check("RMC" in types, "sentence types %s" % sorted(types))
            check(types <= {"RMC", "GLL"}, "sentence types %s" % sorted(types))

            activate(x, window)
            x.keys("alt+F4")
            code = app.process.wait(timeout=60)
            check(code == 0, "helmora ended with exit code %d" % code)
            databases = [os.path.join(d, "navobj.mdb") for d, _, files in os.walk(x.home) if "navobj.mdb" in files]
            check(databases, "no navobj.mdb under the HOME")
            db = sqlite3.connect(databases[0])
            rows = db.execute("SELECT talker, port, timeout_s FROM device ORDER BY seq").fetchall()
            db.close()
            check(rows == [("GP", 1, 15)], "device rows %r" % rows)
        finally:
            for p in pairs:
                p.terminate()
                p.wait(timeout=10)
    print("options: COM3 input and KPH applied, the fix indicator green, a device and the autopilot on COM5 "
          "(GP RMC/GLL, checksums good); screenshots in", out_dir)


if __name__ == "__main__":
    run_test(run, sys.argv[1], sys.argv[2], sys.argv[3])
