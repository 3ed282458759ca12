#!/usr/bin/python3
"""HELMORA as a user starts it, under Xvfb and openbox with a fresh HOME: the splash goes,
the tips come and Return closes them, the main window is maximised with its menus and its
three toolbars, the Toolbar Selection and Captain's Log Entry dialogs open from the menus
(the log entry reaches the ship's log), About shows its text over the main window, and
Alt+F4 ends the run with exit code 0 and the run counted. A second start opens no quick
start help and is maximised again; a third starts at the position written in the settings.

Usage: e2e_helmora.py HELMORA SCREENSHOT RESOURCE_DIR
"""
import configparser
import os
import re
import shutil
import subprocess
import sys
import time

from xsession import Failure, XSession, run_test

SPLASH_SIZE = (500, 375)
# (strip, picture index, command) of the three toolbars' pictures looked for.
PICTURES = (("100.png", 2, 57669), ("234.png", 9, 32873), ("235.png", 3, 32798))
LOG_LINE = "Anchored off the point, wind NW 12"


def check(condition, message):
    if not condition:
        raise Failure(message)


def names_in(database):
    """The names of the records of a chart database, as the independent decoder reads them."""
    import json
    decoder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "charts", "tools",
                           "chart_records_decode.py")
    out = subprocess.run(["/usr/bin/python3", decoder, database], capture_output=True, text=True)
    check(out.returncode == 0, "the database does not decode: %s" % out.stderr)
    return [r["fields"]["name"] for r in json.loads(out.stdout)["records"]]


def geometry(x, window):
    out = x.tool("xwininfo", "-id", window, check=False)
    values = []
    for name in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
        match = re.search(r"^\s*%s:\s*(-?\d+)" % re.escape(name), out, re.M)
        if not match:
            return None
        values.append(int(match.group(1)))
    return tuple(values)


def window_name(x, window):
    out = x.tool("xprop", "-id", window, "WM_NAME", check=False)
    match = re.search(r'= "(.*)"', out)
    return match.group(1) if match else None


def program_windows(x):
    """The program's visible windows (by its class), with their names."""
    out = x.tool("xdotool", "search", "--onlyvisible", "--class", "helmora", check=False)
    return [(w, window_name(x, w)) for w in out.split()]


def wait_for(what, predicate, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = predicate()
        if found:
            return found
        time.sleep(0.2)
    raise Failure("timed out waiting for %s" % what)


def main_window(x):
    """The main window: named "Helmora" or "Helmora - ...", never "Helmora Tips"."""
    for w, name in program_windows(x):
        if name is not None and re.match(r"^Helmora( - |$)", name):
            return w
    return None


def named(x, title):
    for w, name in program_windows(x):
        if name == title:
            return w
    return None


def splash_windows(x):
    return [w for w, _ in program_windows(x) if (geometry(x, w) or (0, 0, 0, 0))[2:] == SPLASH_SIZE]


def key(x, *keys):
    x.keys(*keys, delay=0.3)


def activate(x, window):
    x.tool("xdotool", "windowactivate", "--sync", window, check=False)
    x.tool("xdotool", "sleep", "0.3")


def picture(strip, index, colour, out):
    """One 16x15 picture of a toolbar strip flattened onto the bar's colour."""
    subprocess.run(["convert", strip, "-crop", "16x15+%d+0" % (index * 16), "+repage",
                    "-background", "rgb(%d,%d,%d)" % colour, "-flatten", out], check=True)


def holds(shot, region, needle):
    crop = shot + ".crop.png"
    subprocess.run(["convert", shot, "-crop", "%dx%d+%d+%d" % (region[2], region[3], region[0], region[1]),
                    "+repage", crop], check=True)
    result = subprocess.run(["compare", "-metric", "AE", "-fuzz", "10%", "-dissimilarity-threshold", "1",
                             "-subimage-search", crop, needle, "null:"], capture_output=True, text=True)
    if "too dissimilar" in result.stderr:
        return False
    metric = result.stderr.split()[0] if result.stderr.split() else "?"
    try:
        return float(metric) == 0.0
    except ValueError:
        raise Failure("compare failed: %s" % result.stderr.strip())


def pixel(shot, at):
    out = subprocess.run(["convert", shot, "-format", "%%[fx:int(255*p{%d,%d}.r)] %%[fx:int(255*p{%d,%d}.g)] "
                          "%%[fx:int(255*p{%d,%d}.b)]" % (at * 3), "info:"],
                         capture_output=True, text=True, check=True).stdout
    return tuple(int(v) for v in out.split())


def cyan_pixels(shot, box):
    """Pixels of the About window's cyan text in the box (x, y, w, h)."""
    out = subprocess.run(["convert", shot, "-crop", "%dx%d+%d+%d" % box, "+repage", "-fx",
                          "(r<0.35 && g>0.78 && b>0.78) ? 1 : 0", "-format", "%[fx:int(mean*w*h+0.5)]", "info:"],
                         capture_output=True, text=True, check=True).stdout
    return int(out.strip() or 0)


def check_toolbars(x, screenshot, res_dir):
    """A screenshot of the screen with the main window maximised: its top rows show the three
    toolbars' pictures."""
    os.makedirs(os.path.dirname(os.path.abspath(screenshot)), exist_ok=True)
    x.tool("import", "-window", "root", screenshot)
    top = os.path.join(x.home, "top.png")
    subprocess.run(["convert", screenshot, "-crop", "%dx120+0+0" % x.size[0], "+repage", top], check=True)
    # The bar's colour beside its last button.
    colour = None
    for y in range(30, 110):
        c = pixel(top, (x.size[0] // 2 + 100, y))
        if c != pixel(top, (x.size[0] // 2 + 100, 1)) and max(c) - min(c) < 12 and min(c) > 150:
            colour = c
            break
    check(colour, "no toolbar row found in the top rows of %s" % screenshot)
    for strip, index, command in PICTURES:
        needle = os.path.join(x.home, "needle-%d.png" % command)
        picture(os.path.join(res_dir, "toolbars", strip), index, colour, needle)
        check(holds(top, (0, 0, x.size[0], 120), needle), "the picture of %d is not in the top rows" % command)


def settings(x):
    path = os.path.join(x.home, ".config", "helmora", "helmora.ini")
    check(os.path.exists(path), "no settings file at %s" % path)
    parser = configparser.RawConfigParser(strict=False, interpolation=None)
    parser.optionxform = str
    parser.read(path)
    values = {}
    for section in parser.sections():
        for name, value in parser.items(section):
            # QSettings quotes a text with commas.
            values[name] = value[1:-1] if len(value) >= 2 and value[0] == value[-1] == '"' else value
    return path, values


def set_setting(path, key_name, value):
    value = '"%s"' % value
    with open(path) as f:
        text = f.read()
    text, count = re.subn(r"(?m)^%s=.*$" % re.escape(key_name), "%s=%s" % (key_name, value), text)
    check(count == 1, "%s not found once in %s" % (key_name, path))
    with open(path, "w") as f:
        f.write(text)


GRID_TITLE = "Helmora - <Grid> - 1:2500 (1:2500)  Plotting Grid"


def saved_windows(x):
    """Whether the home holds a state file of an earlier run: its chart windows then come
    back at the start, with no Open Chart dialog."""
    for d, _, files in os.walk(x.home):
        if "NavState.dat" in files and os.path.getsize(os.path.join(d, "NavState.dat")) > 1:
            return True
    return False


def close_help(x):
    """Closes the first run's quick-start help, which stands over the main window, through
    the window manager (Alt+F4, every key released)."""
    help_window = named(x, "Helmora Help")
    if not help_window:
        return
    activate(x, help_window)
    x.keys("alt+F4")
    wait_for("the help to close", lambda: not named(x, "Helmora Help"), 10)


def close_tips(x, open_chart=None):
    """Closes the tips; then, unless an earlier run's chart windows come back (or when
    open_chart says so), opens the plotting grid from the Open Chart dialog. The first run's
    quick-start help is closed too."""
    if open_chart is None:
        open_chart = not saved_windows(x)
    tips = wait_for("Helmora Tips", lambda: named(x, "Helmora Tips"), 30)
    activate(x, tips)
    key(x, "Return")
    wait_for("the tips to close", lambda: not named(x, "Helmora Tips"), 10)
    if open_chart:
        # With no saved chart windows the Open Chart dialog follows, on the plotting grid at
        # the boat's position: Return opens it.
        chooser = wait_for("the Open Chart dialog", lambda: named(x, "Open Chart"), 20)
        activate(x, chooser)
        key(x, "Return")
        wait_for("the Open Chart dialog to close", lambda: not named(x, "Open Chart"), 10)
    close_help(x)


def noaa_fixtures(fixtures, names):
    """The paths of the NOAA fixture charts of these names (under HELMORA_FIXTURES when it is
    set), or None after saying SKIPPED when one of them is missing."""
    root = os.environ.get("HELMORA_FIXTURES") or fixtures
    sources = [os.path.join(root, "charts", "noaa", name) for name in names]
    if not all(os.path.exists(p) for p in sources):
        print("SKIPPED: the NOAA fixtures are not found under %s" % root)
        return None
    return sources


def start_on_the_grid(x, helmora, charts):
    """A first start whose chart directory holds copies of the chart files `charts`: the
    tips closed and the plotting grid opened. The program, its main window and the chart
    directory."""
    chart_dir = os.path.join(x.env["XDG_DATA_HOME"], "helmora", "Charts")
    os.makedirs(chart_dir)
    for p in charts:
        shutil.copy(p, chart_dir)
    app = x.start_program([helmora])
    window = wait_for("the main window", lambda: main_window(x), 60)
    close_tips(x)
    wait_for("the grid's window", lambda: window_name(x, window) == GRID_TITLE, 20)
    return app, window, chart_dir


def put_eap_charts(x, noaa, charts):
    """The NOAA charts (names without .KAP) as .eap files in the chart folder of the
    program's data directory, where the first start installs them. (An .eap file is the
    KAP file with the two 16-bit halves of its trailer exchanged.) The program makes the
    other data folders itself."""
    raster = os.path.join(x.home, ".local", "share", "helmora", "Charts", "noaarast")
    os.makedirs(raster)
    for c in charts:
        with open(os.path.join(noaa, c + ".KAP"), "rb") as f:
            data = f.read()
        with open(os.path.join(raster, c + ".eap"), "wb") as f:
            f.write(data[:-4] + data[-2:] + data[-4:-2])


def first_start_to_open_chart(x, helmora):
    """A first start, slow with its chart installation: the main window, the tips closed,
    then the Open Chart dialog activated. The program, the main window and the dialog."""
    app = x.start_program([helmora])
    window = wait_for("the main window", lambda: main_window(x), 120)
    tips = wait_for("Helmora Tips", lambda: named(x, "Helmora Tips"), 120)
    activate(x, tips)
    key(x, "Return")
    wait_for("the tips to close", lambda: not named(x, "Helmora Tips"), 10)
    dialog = wait_for("the Open Chart dialog", lambda: named(x, "Open Chart"), 30)
    activate(x, dialog)
    x.tool("xdotool", "sleep", "0.5")
    return app, window, dialog


def maximised(x, window):
    state = x.tool("xprop", "-id", window, "_NET_WM_STATE", check=False)
    return "_NET_WM_STATE_MAXIMIZED_VERT" in state and "_NET_WM_STATE_MAXIMIZED_HORZ" in state


def end_run(x, app, window, close=("alt+F4",)):
    """Ends the run by the keys of `close` pressed on the main window (Alt+F4, or the menu's
    keys): the program ends within 30 s with exit code 0."""
    activate(x, window)
    key(x, *close)
    try:
        code = app.process.wait(timeout=30)
    except subprocess.TimeoutExpired:
        raise Failure("helmora did not end within 30 s of %s" % "+".join(close))
    check(code == 0, "helmora ended with exit code %d" % code)


def first_run(x, helmora, screenshot, res_dir):
    app = x.start_program([helmora])
    window = wait_for("the main window", lambda: main_window(x), 60)
    shown = time.monotonic()
    wait_for("the splash to go", lambda: not splash_windows(x), 10)
    check(time.monotonic() - shown <= 10.5, "the splash outlived the main window by more than 10 s")
    close_tips(x)

    wait_for("the main window named after the grid's window",
             lambda: window_name(x, window) == GRID_TITLE, 10)
    wait_for("the main window maximised", lambda: maximised(x, window), 10)

    x.tool("xdotool", "sleep", "1")
    check_toolbars(x, screenshot, res_dir)

    # Tools > Toolbars.
    activate(x, window)
    key(x, "alt+t", "t")
    selection = wait_for("Toolbar Selection", lambda: named(x, "Toolbar Selection"), 10)
    activate(x, selection)
    key(x, "Escape")
    wait_for("Toolbar Selection to close", lambda: not named(x, "Toolbar Selection"), 10)

    # Edit > New Log Entry: a line for the ship's log.
    activate(x, window)
    key(x, "alt+e", "n")
    entry = wait_for("Captain's Log Entry", lambda: named(x, "Captain's Log Entry"), 10)
    activate(x, entry)
    x.tool("xdotool", "type", "--delay", "20", LOG_LINE)
    x.tool("xdotool", "sleep", "0.3")
    key(x, "alt+k")
    wait_for("Captain's Log Entry to close", lambda: not named(x, "Captain's Log Entry"), 10)

    # Help > About Helmora through the menu bar.
    activate(x, window)
    # Alt+H opens the first of the two menus it marks (&Helmora); Left wraps round to &Help.
    key(x, "alt+h", "Left", "a")
    about = wait_for("the About window", lambda: splash_windows(x), 10)[0]
    x.tool("xdotool", "sleep", "0.7")
    shot = os.path.join(os.path.dirname(os.path.abspath(screenshot)), "helmora-about.png")
    x.tool("import", "-window", "root", shot)
    mx, my, mw, mh = geometry(x, window)
    box = (mx + mw // 2 - 150, my + mh // 2 - 120, 300, 240)
    check(cyan_pixels(shot, box) > 20, "no cyan text of About over the main window's centre")
    ax, ay, _, _ = geometry(x, about)
    x.tool("xdotool", "mousemove", "--sync", str(ax + 40), str(ay + 40))
    x.tool("xdotool", "click", "1")
    wait_for("About to close", lambda: not splash_windows(x), 10)

    end_run(x, app, window)

    path, values = settings(x)
    check(values.get("RunCount") == "1", "RunCount %r after the first run" % values.get("RunCount"))
    logs = [os.path.join(d, "navlog.txt") for d, _, files in os.walk(x.home) if "navlog.txt" in files]
    check(logs, "no ship's log under the HOME")
    with open(logs[0], encoding="utf-8", errors="replace") as f:
        lines = [line.rstrip("\n") for line in f if line.strip()]
    check(lines and lines[-1].endswith("\t" + LOG_LINE), "the ship's log ends with %r" % (lines[-1:],))
    return path


def later_run(x, helmora, expect):
    app = x.start_program([helmora])
    window = wait_for("the main window", lambda: main_window(x), 60)
    # The grid's window of the run before comes back from the state file: no Open Chart.
    close_tips(x, open_chart=False)
    wait_for("the grid's window back", lambda: window_name(x, window) == GRID_TITLE, 20)
    x.tool("xdotool", "sleep", "1")
    check(not named(x, "Open Chart"), "the Open Chart dialog opened over the saved windows")
    check(not named(x, "Helmora Help"), "a later run opened the help")
    if expect == "maximised":
        wait_for("the main window maximised", lambda: maximised(x, window), 10)
    else:
        check(not maximised(x, window), "the main window is maximised")
        g = geometry(x, window)
        check(g and g[0] == expect[0], "the main window at x %s, not %d" % (g and g[0], expect[0]))
    end_run(x, app, window)


def main(helmora, screenshot, res_dir):
    with XSession() as x:
        path = first_run(x, helmora, screenshot, res_dir)
        later_run(x, helmora, "maximised")
        # A normal window at x 0, tall enough for the console's column of eleven panes (the
        # docked panes keep their heights, so the window is never shorter than the column).
        set_setting(path, "WindowPosition", "1,0,40,800,1000")
        later_run(x, helmora, (0, 40))
        _, values = settings(x)
        check(values.get("WindowPosition") == "1,0,40,800,1000",
              "WindowPosition %r after the third run" % values.get("WindowPosition"))
        check(values.get("RunCount") == "3", "RunCount %r after three runs" % values.get("RunCount"))
    print("helmora: splash, tips, toolbars, Toolbar Selection, log entry, About, Alt+F4, three runs; "
          "screenshot at", screenshot)


if __name__ == "__main__":
    run_test(main, sys.argv[1], sys.argv[2], sys.argv[3])
