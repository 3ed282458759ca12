#!/usr/bin/python3
"""Fails when a file includes a header of a floor above its own.

The floors, lowest first (a file includes nothing of a floor above its own):
  platform/  model/  charts/  app/  console/  sheets/  planbook/  program/
The programs and harnesses beside them (installer/, tools/, tests/, bench/) are included
by no floor. A library kept lower than its folder (LOWER below) includes only what its
line names, and the users its line names include it though it stands in a floor above
them. model/, charts/ (but ui/) and planbook/plan/ include no QtWidgets header.

Every fault is printed as FILE:LINE, the include line itself, and the floor it breaks.

Usage: check_layers.py SOURCE_DIR [QT_WIDGETS_INCLUDE_DIR]
       check_layers.py --selftest SOURCE_DIR [QT_WIDGETS_INCLUDE_DIR]
"""
import os
import re
import sys
import tempfile

FLOORS = ("platform/", "model/", "charts/", "app/", "console/", "sheets/", "planbook/", "program/")
PROGRAMS = ("installer/", "tools/", "tests/", "bench/")

# (library, what it may include besides itself, the users below its folder's floor, why)
LOWER = (
    ("app/dialogs/", ("platform/", "model/"), ("charts/ui/",),
     "the chart installer's dialogs (charts/ui/) show the shell's progress dialog and directory chooser,"
     " so the shell's small dialogs are a library below the chart engine's dialogs"),
    ("sheets/controls/", ("platform/", "model/"), ("app/", "console/"),
     "the object dialogs (app/objects/) and the console's dialogs exchange data through the same edit"
     " controls and check-list box as the property pages, so those controls are a library below both"),
    ("planbook/plan/", ("platform/", "model/"), (),
     "the route plan's tests run without a window system or a chart, so the plan sees only the model"),
)

# (folder, sub-folders excepted): folders that link no QtWidgets.
NO_WIDGETS = (("model/", ()), ("charts/", ("charts/ui/",)), ("planbook/plan/", ()))

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def widgets_headers(qt_dir):
    names = {"QtWidgets"}
    if qt_dir and os.path.isdir(qt_dir):
        names.update(os.listdir(qt_dir))
    return names


def prefix_of(path, prefixes):
    """The longest of `prefixes` that `path` starts with, or None."""
    found = [p for p in prefixes if path.startswith(p)]
    return max(found, key=len) if found else None


def lower_library(path):
    return next((entry for entry in LOWER if path.startswith(entry[0])), None)


def include_fault(rel, target):
    """Why the file `rel` may not include the project header `target`, or None."""
    library = lower_library(rel)
    if library:
        folder, allowed, _, _ = library
        if target.startswith((folder,) + allowed):
            return None
        if prefix_of(target, FLOORS + PROGRAMS):
            return f"{folder} is a library below its folder's floor and includes only {', '.join(allowed)}"
        return None
    if prefix_of(target, PROGRAMS):
        return f"{prefix_of(target, PROGRAMS)} is no floor's to include"
    own, other = prefix_of(rel, FLOORS), prefix_of(target, FLOORS)
    if other is None or FLOORS.index(other) <= FLOORS.index(own):
        return None
    target_library = lower_library(target)
    if target_library and rel.startswith(target_library[2]):
        return None
    return f"{other} stands above {own}"


def check(root, widgets):
    faults = []
    for floor in FLOORS:
        for dirpath, dirs, files in os.walk(os.path.join(root, floor)):
            dirs.sort()
            for name in sorted(files):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(dirpath, name)
                rel = os.path.relpath(path, root).replace(os.sep, "/")
                no_widgets = next((folder for folder, excepted in NO_WIDGETS
                                   if rel.startswith(folder) and not rel.startswith(excepted)), None)
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        target = m.group(2)
                        where = f"{rel}:{number}: {line.strip()}"
                        if m.group(1) == '"':
                            why = include_fault(rel, target)
                            if why:
                                faults.append(f"{where}: {why}")
                        elif no_widgets and (target.split("/")[0] == "QtWidgets" or target in widgets):
                            faults.append(f"{where}: a QtWidgets header, which {no_widgets} does not link")
    return faults


SELFTEST = [
    # (file, its text, whether the check refuses it)
    ("platform/core/A.h", '#include "model/core/LatLon.h"\n', True),
    ("platform/gui/B.cpp", '#include "platform/core/Types.h"\n#include <QImage>\n', False),
    ("platform/widgets/B2.cpp", "#include <QWidget>\n", False),
    ("model/core/C.cpp", '#include "charts/core/ChartBase.h"\n', True),
    ("model/core/D.cpp", "#include <QWidget>\n", True),
    ("model/core/E.cpp", "#include <QtWidgets/QDialog>\n", True),
    ("model/core/E2.cpp", '#include "sheets/controls/DataExchange.h"\n', True),
    ("charts/core/F.cpp", '#include "app/MainFrame.h"\n', True),
    ("charts/core/G.cpp", "#include <QLabel>\n", True),
    ("charts/core/G2.cpp", '#include "app/dialogs/ProgressDlg.h"\n', True),
    ("charts/ui/H.cpp", "#include <QLabel>\n", False),
    ("charts/ui/H2.cpp", '#include "app/dialogs/ProgressDlg.h"\n#include "charts/core/ChartBase.h"\n', False),
    ("charts/ui/H3.cpp", '#include "app/MainFrame.h"\n', True),
    ("app/I.cpp", '#include "charts/core/ChartBase.h"\n#include <QWidget>\n', False),
    ("app/I2.cpp", '#include "console/ConsoleManager.h"\n', True),
    ("app/view/I3.cpp", '#include "sheets/pages/NavMarkPage.h"\n', True),
    ("app/objects/I4.cpp", '#include "sheets/controls/CheckedListBox.h"\n', False),
    ("app/I5.cpp", '#include "planbook/PlanBookView.h"\n', True),
    ("app/I6.cpp", '#include "program/Main.h"\n', True),
    ("app/I7.cpp", '#include "tests/support/Fixture.h"\n', True),
    ("app/dialogs/I8.cpp", '#include "model/core/LatLon.h"\n#include "app/dialogs/ProgressDlg.h"\n', False),
    ("app/dialogs/I9.cpp", '#include "app/MainFrame.h"\n', True),
    ("app/dialogs/I10.cpp", '#include "charts/ui/ChartInstallerDlg.h"\n', True),
    ("console/N.cpp", '#include "app/ShellLinks.h"\n#include "sheets/controls/DataExchange.h"\n', False),
    ("console/N2.cpp", '#include "sheets/options/OptionsSheet.h"\n', True),
    ("console/N3.cpp", '#include "planbook/PlanBookView.h"\n', True),
    ("sheets/O.cpp", '#include "console/ConsoleManager.h"\n#include "app/MainFrame.h"\n', False),
    ("sheets/O2.cpp", '#include "planbook/MDIChildWndPlanBook.h"\n', True),
    ("sheets/controls/O3.cpp", '#include "sheets/controls/CorvexEdit.h"\n#include "platform/gui/Font.h"\n', False),
    ("sheets/controls/O4.cpp", '#include "app/MainFrame.h"\n', True),
    ("sheets/controls/O5.cpp", '#include "sheets/PageConventions.h"\n', True),
    ("planbook/plan/J.cpp", '#include "model/objects/NavRoute.h"\n#include <QString>\n', False),
    ("planbook/plan/K.h", "#include <QListWidget>\n", True),
    ("planbook/plan/L.cpp", '#include "sheets/controls/CorvexEdit.h"\n', True),
    ("planbook/plan/L2.cpp", '#include "planbook/PlanBookView.h"\n', True),
    ("planbook/M.cpp", '#include "planbook/plan/RoutePlan.h"\n#include "sheets/PageConventions.h"\n'
     '#include "app/objects/Dlg.h"\n#include <QWidget>\n', False),
    ("planbook/M2.cpp", '#include "program/Main.h"\n', True),
    ("program/P.cpp", '#include "planbook/PlanBookView.h"\n#include "console/ConsoleManager.h"\n', False),
    ("program/P2.cpp", '#include "installer/PackageSetup.h"\n', True),
]


def selftest(widgets):
    ok = True
    for rel, text, bad in SELFTEST:
        with tempfile.TemporaryDirectory() as root:
            path = os.path.join(root, rel)
            os.makedirs(os.path.dirname(path))
            with open(path, "w") as f:
                f.write(text)
            faults = check(root, widgets)
            if bool(faults) != bad:
                print(f"selftest: {rel} {'passed' if bad else 'failed'} wrongly: {faults}")
                ok = False
    # A fault names the file, the line number and the line that made it.
    with tempfile.TemporaryDirectory() as root:
        os.makedirs(os.path.join(root, "app"))
        with open(os.path.join(root, "app", "Q.cpp"), "w") as f:
            f.write('#include "app/MainFrame.h"\n  #include "console/ConsoleManager.h"  // the console\n')
        faults = check(root, widgets)
        expected = ['app/Q.cpp:2: #include "console/ConsoleManager.h"  // the console: console/ stands above app/']
        if faults != expected:
            print(f"selftest: the fault reads {faults}, not {expected}")
            ok = False
    return ok


def main(argv):
    if len(argv) >= 2 and argv[1] == "--selftest":
        widgets = widgets_headers(argv[3] if len(argv) > 3 else None)
        if "QWidget" not in widgets:
            widgets.update({"QWidget", "QLabel", "QDialog", "QListWidget"})
        if not selftest(widgets):
            return 1
        argv = [argv[0]] + argv[2:]
    if len(argv) < 2:
        print(__doc__)
        return 2
    faults = check(argv[1], widgets_headers(argv[2] if len(argv) > 2 else None))
    for fault in faults:
        print(fault)
    print(f"{len(faults)} layering fault(s)")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
