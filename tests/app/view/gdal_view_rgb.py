#!/usr/bin/python3
"""The colours a chart view at a zoom should show, from GDAL's decode of the chart.

Decodes the whole raster with gdal_translate (-of ENVI), reduces it to the view with
tests/charts/tools/noaa_view_reference.py (the charts' reduction rule), looks each index
up in gdalinfo's colour table and writes three bytes (red, green, blue) a view pixel.

usage: gdal_view_rgb.py CHART X0 Y0 COLS ROWS ZOOM LAST_COL LAST_ROW weighted|black-wins BLACK OUT
"""
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
REFERENCE = os.path.join(HERE, "..", "..", "charts", "tools", "noaa_view_reference.py")


def main():
    chart, x0, y0, cols, rows, zoom, last_col, last_row, mode, black, out = sys.argv[1:12]
    info = json.loads(subprocess.run(["gdalinfo", "-json", chart], check=True, capture_output=True).stdout)
    width, height = info["size"]
    entries = info["bands"][0]["colorTable"]["entries"]
    with tempfile.TemporaryDirectory() as tmp:
        raw = os.path.join(tmp, "chart.raw")
        subprocess.run(["gdal_translate", "-q", "-of", "ENVI", chart, raw], check=True)
        view = os.path.join(tmp, "view.raw")
        subprocess.run(["/usr/bin/python3", REFERENCE, raw, str(width), str(height), x0, y0, cols, rows, zoom,
                        last_col, last_row, mode, black, view], check=True)
        with open(view, "rb") as f:
            indices = f.read()
    rgb = bytearray()
    for i in indices:
        e = entries[i] if i < len(entries) else [0, 0, 0]
        rgb += bytes(e[:3])
    with open(out, "wb") as f:
        f.write(rgb)


if __name__ == "__main__":
    main()
