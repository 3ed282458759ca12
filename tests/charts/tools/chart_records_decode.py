#!/usr/bin/python3
"""Reads a chart database (the installed-chart list) field by field, for tests.

Written from the record layouts' description, not from the C++ code, on top of the
archive decoder of tests/platform/tools, so that a field stored out of place, out of
order or in the wrong width shows up as a difference.

Usage: chart_records_decode.py FILE
Prints one JSON object: {"count": n, "records": [...]}, each record with its tag
(new-class or class-ref, class and object indexes) and its named fields. Doubles are
printed as the hex of their 64 bits, so that the comparison is exact.
Exits 1 with a message when the bytes do not follow the layouts or do not end with
the last record.
"""

import json
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "..", "..", "platform", "tools"))
import archive_decode  # noqa: E402


def f64(r):
    return "%016x" % struct.unpack("<Q", r.take(8))[0]


def i32(r):
    return struct.unpack("<i", r.take(4))[0]


def latlon(r):
    return [f64(r), f64(r)]


def pixel(r):
    return [i32(r), i32(r)]


def base(r):
    return {"cornerNW": latlon(r), "cornerNE": latlon(r), "cornerSE": latlon(r),
            "cornerSW": latlon(r), "name": r.string()}


def maptech(r):
    rec = base(r)
    rec["headerPath"] = r.string()
    rec["inPlace"] = i32(r)
    rec["projectionCode"] = i32(r)
    rec["scale"] = i32(r)
    rec["quickViewPath"] = r.string()
    rec["depthUnits"] = r.string()
    rec["projection"] = r.string()
    rec["datum"] = r.string()
    return rec


def noaa(r):
    rec = base(r)
    for corner in ("calNW", "calNE", "calSE", "calSW"):
        rec[corner] = {"position": latlon(r)}
    rec["chartPath"] = r.string()
    rec["inPlace"] = i32(r)
    for key in ("title", "number", "sourceEdition", "rasterEdition", "editionDate",
                "depthUnits", "projection", "soundingDatum", "geodeticDatum"):
        rec[key] = r.string()
    rec["pixelSizeX"] = f64(r)
    rec["pixelSizeY"] = f64(r)
    rec["skew"] = f64(r)
    rec["rasterHeight"] = i32(r)
    rec["rasterWidth"] = i32(r)
    for corner in ("calNW", "calNE", "calSE", "calSW"):
        rec[corner]["pixel"] = pixel(r)
    ref_count, ply_count, color_count = i32(r), i32(r), i32(r)
    rec["ost"] = i32(r)
    rec["ifm"] = i32(r)
    rec["version"] = r.string()
    rec["scale"] = i32(r)
    rec["colorShift"] = i32(r)
    rec["runMask"] = r.u8()
    rec["calibration"] = [f64(r) for _ in range(4)]
    rec["projParam"] = f64(r)
    version, entries = r.u16(), r.u16()
    if entries != color_count:
        raise archive_decode.DecodeError("palette of %d entries, colour count %d"
                                         % (entries, color_count))
    rec["paletteVersion"] = version
    rec["palette"] = [list(r.take(4)) for _ in range(color_count)]
    rec["blackIndex"] = r.u8()
    ref_pixels = [pixel(r) for _ in range(ref_count)]
    rec["quickViewPath"] = r.string()
    rec["ply"] = [latlon(r) for _ in range(ply_count)]
    rec["refPositions"] = [latlon(r) for _ in range(ref_count)]
    rec["refPixels"] = ref_pixels
    return rec


class RecordReader(archive_decode.Reader):
    def layout(self, items):
        if callable(items):
            return items(self)
        return super().layout(items)


CLASSES = {
    "CInstalledChart": (2, base),
    "CInstalledChartEmpty": (2, base),
    "CInstalledChartMaptech": (2, maptech),
    "CInstalledChartNOAARaster": (2, noaa),
}


def main(argv):
    with open(argv[1], "rb") as f:
        data = f.read()
    reader = RecordReader(data, CLASSES)
    try:
        count = reader.count()
        records = [reader.obj() for _ in range(count)]
        if reader.pos != len(data):
            raise archive_decode.DecodeError("%d bytes after the last record" % (len(data) - reader.pos))
    except archive_decode.DecodeError as e:
        print("decode error: %s" % e, file=sys.stderr)
        return 1
    json.dump({"count": count, "records": records}, sys.stdout, ensure_ascii=False)
    sys.stdout.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
