#!/usr/bin/python3
"""Point-in-polygon cases for the border-polygon test of skewed charts, decided by Shapely.

Usage:
    polygon_cases.py kap FILE N SEED      the PLY border of a BSB/KAP header
    polygon_cases.py list "lat lon;lat lon;..." N SEED

Coordinates are degrees with WEST-positive longitudes (the program's own convention);
a KAP header's longitudes are east-positive and are negated here. Prints the polygon as
"V lat lon" lines, then N random points around it as "P lat lon inside" (1 or 0), taken
in the plane of (longitude, latitude) as the program's test is. Points closer than 1e-7
degrees to the border, or to the latitude of a vertex (where the program's inclusive
edge ends count a vertex twice), are not used.
"""

import random
import re
import sys

from shapely.geometry import Point, Polygon

MARGIN = 1e-7


def kap_polygon(path):
    with open(path, "rb") as f:
        data = f.read()
    end = data.find(b"\x1a")
    header = data[:end if end >= 0 else len(data)].decode("latin-1")
    points = []
    for m in re.finditer(r"^PLY/\d+\s*,\s*([-+0-9.]+)\s*,\s*([-+0-9.]+)", header, re.MULTILINE):
        points.append((float(m.group(1)), -float(m.group(2))))
    return points


def list_polygon(text):
    points = []
    for pair in filter(None, text.split(";")):
        lat, lon = pair.split()
        points.append((float(lat), float(lon)))
    return points


def main(argv):
    kind, source, n, seed = argv[1], argv[2], int(argv[3]), int(argv[4])
    vertices = kap_polygon(source) if kind == "kap" else list_polygon(source)
    if len(vertices) < 3:
        print("fewer than three vertices in %s" % source, file=sys.stderr)
        return 1
    polygon = Polygon([(lon, lat) for lat, lon in vertices])
    boundary = polygon.boundary
    vertex_lats = [lat for lat, _ in vertices]
    min_lon, min_lat, max_lon, max_lat = polygon.bounds
    pad_lon = (max_lon - min_lon) * 0.1 + 1e-3
    pad_lat = (max_lat - min_lat) * 0.1 + 1e-3
    rng = random.Random(seed)
    for lat, lon in vertices:
        print("V %r %r" % (lat, lon))
    made = 0
    while made < n:
        lat = rng.uniform(min_lat - pad_lat, max_lat + pad_lat)
        lon = rng.uniform(min_lon - pad_lon, max_lon + pad_lon)
        p = Point(lon, lat)
        if boundary.distance(p) < MARGIN:
            continue
        if any(abs(lat - v) < MARGIN for v in vertex_lats):
            continue
        print("P %r %r %d" % (lat, lon, 1 if polygon.contains(p) else 0))
        made += 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
