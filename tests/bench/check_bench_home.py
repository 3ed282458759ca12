#!/usr/bin/python3
"""A benchmark program leaves the home of whoever runs it alone.

The program runs once, on its smallest case, with no display and no QT_QPA_PLATFORM, in a
sentinel home: HOME and the XDG folders inside it, a helmora.ini of known content in its
~/.config/helmora, and TMPDIR a folder of the test's own. It must end with 0 after running
that case; the sentinel home must be byte for byte as it was (no file changed, added or
removed), and the temporary folder empty again (the program's own home removed).

Usage: check_bench_home.py BENCHMARK_PROGRAM
"""
import hashlib
import json
import os
import shutil
import stat
import subprocess
import sys
import tempfile

# The smallest case of each benchmark program (a name of --benchmark_list_tests): the one
# with the least set-up and the fewest iterations. A new benchmark program gets its line.
SMALLEST = {
    "bench_bsb": "BM_OpenForView/0",
    "bench_chart_library": "BM_LoadTheChartDatabase/200/iterations:5/manual_time",
    "bench_chart_view": "BM_PrintTitleFontSearch/iterations:5/manual_time",
    "bench_checked_list": "FillAndShow",
    "bench_console_update": "BM_ConsoleBoatUpdate",
    "bench_listbox": "BM_RefillSortedList/2000",
    "bench_nav_save": "BM_Snapshot/manual_time",
    "bench_noaa_scroll": "BM_RenderTheWholeView/0/1",
    "bench_object_dialogs": "BM_MarksListSortedOnce/5000",
    "bench_open_chart_dialog": "SelectionChange",
    "bench_options_sheet": "BM_OpenOptionsSheet",
    "bench_pane_fit": "BM_FitTextPaneFonts",
    "bench_plan": "BM_RefreshActiveRouteOf250Legs",
    "bench_planbook": "BM_FillMarkListOf2000Waypoints/iterations:20/manual_time",
    "bench_progress": "BM_StepWithoutRefresh",
    "bench_property_frame": "BM_MarkAfterMark",
    "bench_scale": "BM_LoadNavDatabase/2000/10/iterations:5/manual_time",
    "bench_startup": "BM_StartupToFirstPaint/0/iterations:1/repeats:9/manual_time",
    "bench_state_file": "BM_LoadStateToLastFirstPaint/iterations:5/manual_time",
}

SETTINGS = "[Settings]\nChartDirectory=/nowhere/sentinel-charts/\nDatabaseDirectory=/nowhere/sentinel-db/\n"


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


def tree(root):
    """Every entry below root: its kind, its permission bits and, for a file, its bytes' digest."""
    entries = {}
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            path = os.path.join(folder, name)
            info = os.lstat(path)
            entry = (stat.S_IFMT(info.st_mode), stat.S_IMODE(info.st_mode))
            if stat.S_ISREG(info.st_mode):
                with open(path, "rb") as f:
                    entry += (hashlib.sha256(f.read()).hexdigest(),)
            elif stat.S_ISLNK(info.st_mode):
                entry += (os.readlink(path),)
            entries[os.path.relpath(path, root)] = entry
    return entries


def sentinel_home(home):
    for below in (".config/helmora", ".local/share/helmora", ".local/state", ".cache"):
        os.makedirs(os.path.join(home, below))
    os.makedirs(os.path.join(home, "run"), mode=0o700)
    with open(os.path.join(home, ".config/helmora/helmora.ini"), "w") as f:
        f.write(SETTINGS)
    with open(os.path.join(home, ".local/share/helmora/navobj.mdb"), "wb") as f:
        f.write(b"not a database: a sentinel\n")


def environment(home, tmp):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    env.update(HOME=home, TMPDIR=tmp, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_DATA_HOME=os.path.join(home, ".local/share"), XDG_CACHE_HOME=os.path.join(home, ".cache"),
               XDG_STATE_HOME=os.path.join(home, ".local/state"), XDG_RUNTIME_DIR=os.path.join(home, "run"))
    return env


def main(program):
    name = os.path.basename(program)
    case = SMALLEST.get(name)
    if case is None:
        fail("%s has no smallest case in %s: add its line to SMALLEST" % (name, __file__))
    # In memory where the machine has it: a home's settings are saved with every new object's
    # id, and a disk's syncs would make the large models' set-up take minutes.
    shm = "/dev/shm"
    work = tempfile.mkdtemp(prefix="bench-home-", dir=shm if os.access(shm, os.W_OK | os.X_OK) else None)
    try:
        home = os.path.join(work, "home")
        tmp = os.path.join(work, "tmp")
        os.makedirs(tmp)
        sentinel_home(home)
        before = tree(home)
        out = os.path.join(work, "out.json")
        argv = [program, "--benchmark_filter=^%s$" % case,
                "--benchmark_min_time=0.001", "--benchmark_out=" + out, "--benchmark_out_format=json"]
        try:
            result = subprocess.run(argv, cwd=work, env=environment(home, tmp), stdin=subprocess.DEVNULL,
                                    capture_output=True, text=True, errors="replace", timeout=150)
        except subprocess.TimeoutExpired:
            fail("%s did not end within 150 s" % name)
        if result.returncode != 0:
            fail("%s ended with %d:\n%s" % (name, result.returncode, (result.stdout + result.stderr)[-3000:]))
        try:
            with open(out) as f:
                results = json.load(f)["benchmarks"]
            ran = [b["name"] for b in results]
        except (OSError, ValueError, KeyError) as e:
            fail("%s wrote no results (%s):\n%s" % (name, e, result.stderr[-2000:]))
        if not any(r.startswith(case) for r in ran):
            fail("%s did not run %s (ran %s)" % (name, case, ran))

        after = tree(home)
        changed = sorted(p for p in set(before) | set(after) if before.get(p) != after.get(p))
        if changed:
            fail("%s changed the home it was run from: %s" % (
                name, ", ".join("%s (%s)" % (p, "new" if p not in before else "gone" if p not in after else "changed")
                                for p in changed)))
        left = sorted(os.listdir(tmp))
        if left:
            fail("%s left %s in its temporary folder" % (name, left))
        skipped = sorted({b.get("error_message", "") for b in results if b.get("error_occurred")})
        print("%s: %s ran%s, the home it was run from untouched, nothing left in %s" % (
            name, case, " (skipped: %s)" % "; ".join(skipped) if skipped else "", tmp))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
