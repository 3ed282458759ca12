#!/usr/bin/python3
"""Two copies of HELMORA started at the same moment on a home without navobj.mdb, round after
round, under Xvfb and openbox. Both wait at one starting line (a file both look for every
5 ms, which the test makes once both wait). In every round exactly one copy goes on to the Open Chart
dialog of a start without saved windows; the other shows "Error Loading Data" (the file is in
use by another running copy) and, once answered, ends with exit code 1. The first opens the
plotting grid and ends with exit code 0 by Alt+F4. navobj.mdb is never zero bytes, neither
while the first copy runs nor after it ended, and is then a whole database with its tables.

Usage: e2e_two_copies.py HELMORA OUTPUT_DIR [ROUNDS]
"""
import os
import shutil
import sqlite3
import subprocess
import sys
import time

from xsession import Failure, XSession, run_test
from e2e_helmora import GRID_TITLE, activate, check, end_run, key, main_window, named, wait_for, window_name

BOX = "Error Loading Data"


def data_dir(x):
    return os.path.join(x.home, ".local", "share", "helmora")


def fresh_home(x):
    """No data of an earlier round; settings that skip the tips and the first run's help."""
    shutil.rmtree(data_dir(x), ignore_errors=True)
    config = os.path.join(x.home, ".config", "helmora")
    shutil.rmtree(config, ignore_errors=True)
    os.makedirs(config)
    with open(os.path.join(config, "helmora.ini"), "w") as f:
        f.write("[General]\nStartupTipsEnabled=F\nRunCount=1\n")


def boxes(x):
    """The visible "Error Loading Data" boxes, with the pid of the program that shows each."""
    out = x.tool("xdotool", "search", "--onlyvisible", "--name", "^%s$" % BOX, check=False).split()
    found = []
    for w in out:
        pid = x.tool("xdotool", "getwindowpid", w, check=False).strip()
        found.append((w, int(pid) if pid.isdigit() else None))
    return found


def file_size(path):
    try:
        return os.path.getsize(path)
    except FileNotFoundError:
        return None


def round_of(x, helmora, output, n):
    fresh_home(x)
    line = os.path.join(x.home, "start-line-%d" % n)
    # Each shell looks for the file every 5 ms, then becomes the program (the same pid).
    argv = ["/bin/sh", "-c", 'while [ ! -e "$1" ]; do sleep 0.005; done; exec "$2"', "sh", line, helmora]
    copies = [x.start_program(argv), x.start_program(argv)]
    time.sleep(0.5)
    open(line, "w").close()
    pids = {c.process.pid: c for c in copies}

    def settled():
        shown = boxes(x)
        ended = [c for c in copies if c.process.poll() is not None]
        if ended:
            raise Failure("round %d: a copy ended (exit code %d) before anything was asked"
                          % (n, ended[0].process.returncode))
        if len(shown) > 1:
            raise Failure("round %d: both copies show %s" % (n, BOX))
        return shown and named(x, "Open Chart") and shown
    shown = wait_for("one copy's %s box and the other's Open Chart dialog" % BOX, settled, 150)
    box, pid = shown[0]
    check(pid in pids, "round %d: the box belongs to pid %s, not to a copy (%s)" % (n, pid, sorted(pids)))
    loser = pids[pid]
    winner = [c for c in copies if c is not loser][0]
    path = os.path.join(data_dir(x), "navobj.mdb")
    size = file_size(path)
    check(size, "round %d: navobj.mdb is %s while the first copy runs" % (n, "missing" if size is None else
                                                                          "of 0 bytes"))
    if n == 0:
        x.tool("import", "-window", "root", os.path.join(output, "two-copies-box.png"))
    activate(x, box)
    key(x, "Return")
    try:
        code = loser.process.wait(timeout=30)
    except subprocess.TimeoutExpired:
        raise Failure("round %d: the copy told the file is in use did not end" % n)
    check(code == 1, "round %d: the copy told the file is in use ended with exit code %d" % (n, code))
    check(winner.process.poll() is None, "round %d: the other copy ended too" % n)
    check(not boxes(x), "round %d: another %s box came" % (n, BOX))

    chooser = wait_for("the Open Chart dialog", lambda: named(x, "Open Chart"), 20)
    activate(x, chooser)
    key(x, "Return")
    window = wait_for("the main window", lambda: main_window(x), 30)
    wait_for("the grid's window", lambda: window_name(x, window) == GRID_TITLE, 30)
    if n == 0:
        x.tool("import", "-window", "root", os.path.join(output, "two-copies-running.png"))
    end_run(x, winner, window)

    size = file_size(path)
    check(size, "round %d: navobj.mdb is %s after the first copy ended" % (n, "missing" if size is None else
                                                                           "of 0 bytes"))
    db = sqlite3.connect(path)
    try:
        integrity = db.execute("PRAGMA integrity_check").fetchall()
        tables = {row[0] for row in db.execute("SELECT name FROM sqlite_master WHERE type = 'table'")}
    finally:
        db.close()
    check(integrity == [("ok",)], "round %d: integrity_check %s" % (n, integrity))
    check("object" in tables, "round %d: navobj.mdb has no object table: %s" % (n, sorted(tables)))
    return size


def main(helmora, output, rounds):
    os.makedirs(output, exist_ok=True)
    with XSession() as x:
        sizes = []
        for n in range(rounds):
            started = time.monotonic()
            sizes.append(round_of(x, helmora, output, n))
            print("round %d: one copy ran, the other was told the file is in use (%.1f s); navobj.mdb %d bytes"
                  % (n, time.monotonic() - started, sizes[-1]))
    print("two copies at once, %d rounds: one ran each time; screenshots in %s" % (rounds, output))


if __name__ == "__main__":
    run_test(main, sys.argv[1], sys.argv[2], int(sys.argv[3]) if len(sys.argv) > 3 else 3)
