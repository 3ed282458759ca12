#!/usr/bin/python3
"""Fails when a file includes a header of a layer above its own.

  platform/        nothing of model/, charts/ or the window folders
  model/           nothing of charts/ or the window folders, and no QtWidgets header
  charts/ (but ui/) nothing of the window folders, and no QtWidgets header
  planbook/plan/   nothing of the chart engine or the other window folders, and no
                   QtWidgets header (the route plan's tests run without a window system)

Usage: check_layers.py SOURCE_DIR [QT_WIDGETS_INCLUDE_DIR]
       check_layers.py --selftest SOURCE_DIR [QT_WIDGETS_INCLUDE_DIR]
"""
import os
import re
import sys
import tempfile

WINDOWS = ("app/", "console/", "sheets/", "planbook/", "installer/", "tools/", "tests/")
RULES = [
    # (folder, folders excluded from the rule, include prefixes refused, QtWidgets refused)
    ("platform/", (), ("model/", "charts/") + WINDOWS, False),
    ("model/", (), ("charts/",) + WINDOWS, True),
    ("charts/", ("charts/ui/",), WINDOWS, True),
    ("planbook/plan/", (), ("charts/",) + tuple(w for w in WINDOWS if w != "planbook/"), True),
]
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def widgets_headers(qt_dir):
    names = {"QtWidgets"}
    if qt_dir and os.path.isdir(qt_dir):
        names.update(os.listdir(qt_dir))
    return names


def check(root, widgets):
    faults = []
    for folder, exempt, refused, no_widgets in RULES:
        base = os.path.join(root, folder)
        for dirpath, _, files in os.walk(base):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(dirpath, name)
                rel = os.path.relpath(path, root).replace(os.sep, "/")
                if any(rel.startswith(e) for e in exempt):
                    continue
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        target = m.group(2)
                        if m.group(1) == '"' and target.startswith(refused):
                            faults.append(f"{rel}:{number}: includes {target}, a layer above {folder}")
                        elif no_widgets and m.group(1) == "<" and (
                                target.split("/")[0] == "QtWidgets" or target in widgets):
                            faults.append(f"{rel}:{number}: includes <{target}> of QtWidgets")
    return faults


def selftest(widgets):
    cases = [
        ("platform/core/A.h", '#include "model/core/LatLon.h"\n', True),
        ("platform/gui/B.cpp", '#include "platform/core/Types.h"\n#include <QImage>\n', False),
        ("model/core/C.cpp", '#include "charts/core/ChartBase.h"\n', True),
        ("model/core/D.cpp", "#include <QWidget>\n", True),
        ("model/core/E.cpp", "#include <QtWidgets/QDialog>\n", True),
        ("charts/core/F.cpp", '#include "app/MainFrame.h"\n', True),
        ("charts/core/G.cpp", "#include <QLabel>\n", True),
        ("charts/ui/H.cpp", "#include <QLabel>\n", False),
        ("app/I.cpp", '#include "charts/core/ChartBase.h"\n#include <QWidget>\n', False),
        ("planbook/plan/J.cpp", '#include "model/objects/NavRoute.h"\n#include <QString>\n', False),
        ("planbook/plan/K.h", "#include <QListWidget>\n", True),
        ("planbook/plan/L.cpp", '#include "sheets/controls/CorvexEdit.h"\n', True),
        ("planbook/M.cpp", '#include "planbook/plan/RoutePlan.h"\n#include <QWidget>\n', False),
    ]
    ok = True
    for rel, text, bad in cases:
        with tempfile.TemporaryDirectory() as root:
            path = os.path.join(root, rel)
            os.makedirs(os.path.dirname(path))
            with open(path, "w") as f:
                f.write(text)
            found = bool(check(root, widgets))
            if found != bad:
                print(f"selftest: {rel} {'passed' if bad else 'failed'} wrongly")
                ok = False
    return ok


def main(argv):
    if len(argv) >= 2 and argv[1] == "--selftest":
        widgets = widgets_headers(argv[3] if len(argv) > 3 else None)
        if "QWidget" not in widgets:
            widgets.update({"QWidget", "QLabel", "QDialog"})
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
