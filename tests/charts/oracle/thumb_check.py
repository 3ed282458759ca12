#!/usr/bin/python3
"""Reads a QuickView thumbnail with Pillow and ImageMagick and compares it with the
chart raster it was made from, reduced by the thumbnail rule: thumbnail pixel (x, y)
shows raster pixel (z x, z y) (0 beyond the raster and in the row padding).

thumb_check.py BMP RASTER WIDTH HEIGHT REDUCTION COLUMNS ROWS PALETTE [MAXX MAXY]
  RASTER     the full raster, WIDTH x HEIGHT bytes of palette indices, row by row
  COLUMNS    the columns the chart rendered (the row bytes are COLUMNS rounded up to 4)
  PALETTE    the day palette as hex rrggbb words joined by commas
  MAXX MAXY  the last raster column and row the chart shows (a frame chart leaves out
             the raster's last ones); the whole raster when not given
Prints "ok", or what differs on standard error with exit status 1.
"""
import subprocess
import sys

from PIL import Image


def main():
    bmp, raster_path = sys.argv[1], sys.argv[2]
    width, height, z, columns, rows = (int(v) for v in sys.argv[3:8])
    palette = [bytes.fromhex(w) for w in sys.argv[8].split(",")]
    max_x, max_y = (int(sys.argv[9]), int(sys.argv[10])) if len(sys.argv) > 10 else (width - 1, height - 1)
    stride = (columns + 3) & ~3
    errors = []

    im = Image.open(bmp)
    if im.format != "BMP" or im.mode != "P":
        errors.append(f"Pillow reads format {im.format} mode {im.mode}, not an 8-bit palette BMP")
    if im.size != (stride, rows):
        errors.append(f"Pillow reads size {im.size}, expected {(stride, rows)}")
    got_palette = im.getpalette() or []
    for i, rgb in enumerate(palette):
        if bytes(got_palette[3 * i:3 * i + 3]) != rgb:
            errors.append(f"palette entry {i} is {got_palette[3 * i:3 * i + 3]}, expected {list(rgb)}")

    if not errors:
        raster = open(raster_path, "rb").read()
        if len(raster) != width * height:
            errors.append(f"raster holds {len(raster)} bytes, not {width} x {height}")
        px = im.load()
        bad = 0
        for y in range(rows):
            for x in range(stride):
                inside = x < columns and x * z <= max_x and y * z <= max_y
                want = raster[(y * z) * width + x * z] if inside else 0
                if px[x, y] != want:
                    if bad < 5:
                        errors.append(f"pixel ({x}, {y}) is {px[x, y]}, expected {want}")
                    bad += 1
        if bad:
            errors.append(f"{bad} pixels differ")

    magick = subprocess.run(["identify", "-format", "%m %w %h %z %r", bmp], capture_output=True, text=True)
    fields = magick.stdout.split()
    if magick.returncode != 0 or len(fields) < 5:
        errors.append(f"identify failed: {magick.stderr.strip()}")
    elif not fields[0].startswith("BMP") or fields[1:4] != [str(stride), str(rows), "8"] or fields[4] != "PseudoClass":
        errors.append(f"identify reads {magick.stdout!r}, expected BMP {stride} {rows} 8 PseudoClass")

    if errors:
        print("\n".join(errors), file=sys.stderr)
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
