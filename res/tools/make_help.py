#!/usr/bin/python3
"""Writes HELMORA's help page (res/help/helmora.html) from the resource tables.

Every command of the menus and toolbars gets a topic anchored at its help context
(0x10000 + the command id) with its prompt from strings.txt; every dialog of dialogs.txt
one at 0x20000 + its id; the windows and the special contexts of the property sheet, the
chart dialogs and the context-help hit test get theirs. Anchors read "ctx-<hex>".

    /usr/bin/python3 res/tools/make_help.py
"""
import html
import os
import re

RES = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def unquote(text):
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text) and text[i + 1] in 'nt"\\':
            out.append({"n": "\n", "t": "\t"}.get(text[i + 1], text[i + 1]))
            i += 2
            continue
        out.append(c)
        i += 1
    return "".join(out)


def read(name):
    with open(os.path.join(RES, name), encoding="utf-8") as f:
        return f.read()


strings = {int(m.group(1)): unquote(m.group(2))
           for m in re.finditer(r'^(\d+) "((?:[^"\\]|\\.)*)"', read("strings.txt"), re.M)}
menu_texts = {}
for m in re.finditer(r'^\s*item (\d+) "((?:[^"\\]|\\.)*)"', read("menus.txt"), re.M):
    menu_texts.setdefault(int(m.group(1)), unquote(m.group(2)).split("\t")[0].replace("&", ""))
toolbar_ids = [int(x) for line in read("toolbars.txt").splitlines() if line.startswith("toolbar")
               for x in line.split()[5:] if int(x) != 0]
dialogs = [(int(m.group(1)), unquote(m.group(2)))
           for m in re.finditer(r'^dialog (\d+) "((?:[^"\\]|\\.)*)"', read("dialogs.txt"), re.M)]

WINDOWS = [(100, "The main window"), (129, "Chart windows"), (210, "The PlanBook")]
SPECIAL = [
    (0x10067, "Options", "The preferences of Helmora: ports, devices, console, units and more."),
    (131202, "Open Chart", "Chooses an installed chart to open, with a QuickView of it."),
    (131252, "Uninstall Charts", "Removes installed charts."),
    (66940, "Installing Charts", "Installs charts from a disk or a folder."),
    (0x200C0, "Boat: General", "The boat's name and general properties."),
    (0x20096, "Boat: Log", "The ship's log settings."),
    (0x20098, "Boat: D.R.", "Dead reckoning: the simulated course and speed."),
    (0x200B2, "Boat: Track", "Recording the boat's track."),
    (0x200B8, "Boat: Alarms", "The boundary, predictor, depth, arrival and cross-track alarms."),
    (0x20092, "Object: General", "Name, position and general properties of an object."),
    (0x2009F, "Object: Description", "An object's description and its label."),
    (0x200B7, "Mark: Icon", "The symbol a mark shows."),
    (0x200E9, "Range and Bearing", "A range/bearing line and its marks."),
    (0x200AD, "Plotting Grid", "The empty Mercator grid used where no chart covers an area."),
    (0x200A0, "Chart: General", "The chart's name, scale and files."),
    (0x200A2, "Chart: Boundaries", "The area the chart covers."),
    (0x200A1, "Chart: Edition", "The chart's edition and corrections."),
    (0x200A3, "Chart: Technical", "Projection, datum and calibration of the chart."),
    (0x200B3, "Properties", "The property sheet of the selection."),
    (0x20101, "The Boat", "The boat on the chart."),
    (0x20102, "Marks", "Marks and waypoints on the chart."),
    (0x20103, "The Plotting Grid", "The plotting grid window."),
    (0x20104, "NOAA Charts", "NOAA BSB/KAP charts."),
    (0x20105, "Maptech Charts", "Maptech charts."),
    (0x20106, "Tracks", "Recorded tracks."),
    (0x20107, "Annotations", "Annotations on the chart."),
    (0x20108, "Boundary Marks", "The marks of a boundary."),
    (0x20109, "Routes", "Routes and their legs."),
    (0x2010A, "Boundaries", "Boundaries and their alarms."),
    (0x2010B, "Man Overboard", "The man-overboard mark."),
    (0x2010C, "Range/Bearing Lines", "Range/bearing lines and their marks."),
    (0x200FF, "Helmora", "Helmora's windows."),
]


emitted = set()


def topic(context, title, text):
    # One anchor a context: a dialog that is also a special topic keeps the first.
    if context in emitted:
        return ""
    emitted.add(context)
    return '<h3><a name="ctx-%x"></a>%s</h3>\n<p>%s</p>\n' % (context, html.escape(title), html.escape(text))


parts = ['<!DOCTYPE html>\n<html><head><meta charset="utf-8"><title>Helmora Help</title></head>\n<body>\n',
         '<h1><a name="contents"></a>Helmora Help</h1>\n',
         '<p>Helmora is a chart plotter for small-boat navigation on scanned raster charts. '
         'This help describes its commands, windows and dialogs; the QuickStart guide shows '
         'the first steps.</p>\n',
         '<ul><li><a href="#commands">Commands</a></li><li><a href="#windows">Windows</a></li>'
         '<li><a href="#dialogs">Dialogs</a></li><li><a href="#topics">Topics</a></li></ul>\n',
         '<h2><a name="commands"></a>Commands</h2>\n']
seen = set()
for cid in sorted(set(menu_texts) | set(toolbar_ids)):
    if cid in (65535, 1460) or cid in seen:
        continue
    seen.add(cid)
    s = strings.get(cid, "")
    prompt, _, tip = s.partition("\n")
    title = menu_texts.get(cid) or tip or str(cid)
    parts.append(topic(0x10000 + cid, title, prompt or title))
parts.append('<h2><a name="windows"></a>Windows</h2>\n')
for wid, title in WINDOWS:
    parts.append(topic(0x20000 + wid, title, title + " of Helmora."))
parts.append('<h2><a name="dialogs"></a>Dialogs</h2>\n')
special_contexts = {context for context, _, _ in SPECIAL}
for did, caption in dialogs:
    if 0x20000 + did in special_contexts:
        continue  # its topic is among the special ones
    parts.append(topic(0x20000 + did, caption or "Progress", "The dialog " + (caption or "showing the progress of a long task") + "."))
parts.append('<h2><a name="topics"></a>Topics</h2>\n')
for context, title, text in SPECIAL:
    parts.append(topic(context, title, text))
parts.append("</body></html>\n")
with open(os.path.join(RES, "help", "helmora.html"), "w", encoding="utf-8") as f:
    f.write("".join(parts))
