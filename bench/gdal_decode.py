#!/usr/bin/python3
"""GDAL's decode of whole charts, for bench_bsb's BM_DecodeWholeFullSize: each chart read
whole into memory (gdal_translate -of MEM) in this process, so start-up is not counted.
Prints the median, minimum and maximum milliseconds of the runs of each chart."""
import os
import statistics
import sys
import time

from osgeo import gdal

gdal.UseExceptions()
here = os.path.dirname(os.path.abspath(__file__))
fixtures = os.environ.get("HELMORA_FIXTURES") or os.path.join(here, "..", "..", "shared", "fixtures")
charts = sys.argv[1:] or ["noaa/14926_31.KAP", "linz/NZ61401.KAP"]
runs = int(os.environ.get("RUNS", "9"))
for name in charts:
    path = os.path.join(fixtures, "charts", name)
    if not os.path.exists(path):
        print(f"{name}: missing")
        continue
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        ds = gdal.Translate("", path, format="MEM")
        times.append((time.perf_counter() - start) * 1000.0)
        ds = None
    print(f"{name}: gdal whole decode median {statistics.median(times):.1f} ms "
          f"(min {min(times):.1f}, max {max(times):.1f}, {runs} runs)")
