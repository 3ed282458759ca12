#!/usr/bin/python3
"""HELMORA in a Wayland session: beside the X server runs a Wayland compositor (weston,
headless), as XWayland runs beside one on a Wayland desktop. Started with WAYLAND_DISPLAY, or
with XDG_SESSION_TYPE=wayland alone, and no QT_QPA_PLATFORM, the program shows its main window
on the X display and speaks no Wayland (libwayland's WAYLAND_DEBUG log stays empty); the editor
it starts for the ship's log gets the session's environment, without the platform the program
chose for itself. A platform the user names is kept: with QT_QPA_PLATFORM=wayland the program
speaks Wayland to the compositor and shows nothing on the X display.

Usage: e2e_wayland_session.py HELMORA OUT_DIR
"""
import glob
import os
import shutil
import sys
import time

from xsession import Failure, XSession, run_test
from e2e_helmora import check, close_tips, end_run, key, main_window, program_windows, wait_for

SOCKET = "wayland-0"  # the name a Wayland client tries when WAYLAND_DISPLAY is not set

# (case, the environment's changes): each run of the program with no QT_QPA_PLATFORM.
X11_CASES = (
    ("WAYLAND_DISPLAY set", {"WAYLAND_DISPLAY": SOCKET, "XDG_SESSION_TYPE": None}),
    ("XDG_SESSION_TYPE=wayland", {"WAYLAND_DISPLAY": None, "XDG_SESSION_TYPE": "wayland"}),
)


def start_compositor(x):
    runtime = x.env["XDG_RUNTIME_DIR"]
    log = open(os.path.join(x.home, "weston.log"), "wb")
    weston = x._spawn(["weston", "--backend=headless-backend.so", "--socket=" + SOCKET, "--idle-time=0"],
                      stdout=log, stderr=log)
    log.close()
    wait_for("the compositor's socket",
             lambda: weston.poll() is None and os.path.exists(os.path.join(runtime, SOCKET)), 30)


def start(x, helmora, env, name):
    """The program with its standard error (where libwayland's debug log goes) in a file."""
    log = os.path.join(x.home, name + ".stderr")
    app = x.start_program(["/bin/sh", "-c", 'exec "$0" 2>"$1"', helmora, log],
                          env={"QT_QPA_PLATFORM": None, "WAYLAND_DEBUG": "1", **env})
    return app, log


def read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def spoke_wayland(log):
    # libwayland logs every request, the first one a client makes being wl_display's. (The
    # file is made by the shell that starts the program: it may not be there yet.)
    return os.path.exists(log) and "wl_display@" in read(log)


def run_on_x11(x, helmora, out_dir, case, env):
    editor_env = os.path.join(x.home, "editor-env.txt")
    editor = os.path.join(x.home, "editor.sh")
    with open(editor, "w") as f:
        f.write('#!/bin/sh\nenv > "%s.part" && mv "%s.part" "%s"\n' % (editor_env, editor_env, editor_env))
    os.chmod(editor, 0o755)
    if os.path.exists(editor_env):
        os.remove(editor_env)

    app, log = start(x, helmora, {**env, "VISUAL": editor}, case.split()[0])
    def shown():
        if app.process.poll() is not None:
            raise Failure("%s: the program ended with %d before its window showed on the X display: %s"
                          % (case, app.process.returncode, read(log)[-300:]))
        return main_window(x)

    window = wait_for("the main window on the X display (%s)" % case, shown, 120)
    close_tips(x)
    shot = os.path.join(out_dir, "wayland-%s.png" % case.split()[0].lower())
    x.tool("import", "-window", "root", shot)
    check(not spoke_wayland(log), "%s: the program spoke Wayland: %s" % (case, read(log)[:300]))

    # Edit > View Ship's Log starts the editor.
    x.tool("xdotool", "windowactivate", "--sync", window, check=False)
    key(x, "alt+e", "v")
    wait_for("the editor of the ship's log (%s)" % case, lambda: os.path.exists(editor_env), 30)
    seen = dict(line.split("=", 1) for line in read(editor_env).splitlines() if "=" in line)
    check("QT_QPA_PLATFORM" not in seen, "%s: the editor got QT_QPA_PLATFORM=%s" % (case, seen.get("QT_QPA_PLATFORM")))
    for name, value in env.items():
        check(seen.get(name) == value, "%s: the editor got %s=%r, not %r" % (case, name, seen.get(name), value))
    end_run(x, app, window)


def run_on_wayland(x, helmora):
    app, log = start(x, helmora, {"QT_QPA_PLATFORM": "wayland", "WAYLAND_DISPLAY": SOCKET}, "named")
    wait_for("the program to speak Wayland when it is asked to", lambda: spoke_wayland(log), 60)
    time.sleep(2)
    check(not program_windows(x), "QT_QPA_PLATFORM=wayland: a window on the X display: %s" % program_windows(x))
    if app.process.poll() is None:
        app.process.terminate()
        app.process.wait(timeout=30)


def main(helmora, out_dir):
    if not shutil.which("weston") or not glob.glob("/usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so"):
        print("SKIPPED: weston or Qt's Wayland platform is not installed (scripts/install-deps.sh)")
        return
    os.makedirs(out_dir, exist_ok=True)
    with XSession() as x:
        start_compositor(x)
        for case, env in X11_CASES:
            run_on_x11(x, helmora, out_dir, case, env)
        run_on_wayland(x, helmora)
    print("wayland session: the program on X11 for", ", ".join(c for c, _ in X11_CASES),
          "and on Wayland when it is named; screenshots in", out_dir)


if __name__ == "__main__":
    run_test(main, sys.argv[1], sys.argv[2])
