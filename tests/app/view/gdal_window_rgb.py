#!/usr/bin/python3
"""The colours of a window of a chart raster as GDAL decodes it.

Cuts the window out with gdal_translate (-of ENVI -srcwin: one palette index a byte, row
by row), looks each index up in gdalinfo's colour table and writes three bytes (red,
green, blue) a pixel, row by row.

usage: gdal_window_rgb.py CHART X0 Y0 COLS ROWS OUT
"""
import json
import os
import subprocess
import sys
import tempfile


def main():
    chart, x0, y0, cols, rows, out = sys.argv[1], *map(int, sys.argv[2:6]), sys.argv[6]
    info = json.loads(subprocess.run(["gdalinfo", "-json", chart], check=True, capture_output=True).stdout)
    entries = info["bands"][0]["colorTable"]["entries"]
    with tempfile.TemporaryDirectory() as tmp:
        raw = os.path.join(tmp, "window.raw")
        subprocess.run(["gdal_translate", "-q", "-of", "ENVI", "-srcwin", str(x0), str(y0), str(cols), str(rows),
                        chart, raw], check=True)
        with open(raw, "rb") as f:
            indices = f.read()
    if len(indices) != cols * rows:
        sys.exit("short window: %d bytes" % len(indices))
    rgb = bytearray()
    for i in indices:
        e = entries[i] if i < len(entries) else [0, 0, 0]
        rgb += bytes(e[:3])
    with open(out, "wb") as f:
        f.write(rgb)


if __name__ == "__main__":
    main()
