#!/usr/bin/python3
"""Reads a QuickView thumbnail with Pillow and ImageMagick and checks it against what the
chart should have rendered: an 8-bit palette BMP, COLUMNS rounded up to 4 wide and ROWS
high, with the chart's palette, whose pixels are

  --raster RAW WIDTH HEIGHT REDUCTION MAXX MAXY
      the full raster (WIDTH x HEIGHT bytes of palette indices, row by row) reduced by
      sampling: thumbnail pixel (x, y) shows raster pixel (z x, z y) while that lies at
      or before column MAXX and row MAXY (a frame chart leaves out the raster's last ones);
  --view RAW
      an image of COLUMNS x ROWS bytes that a reference computed by the chart's own rule;

and 0 everywhere else (the rendered image beyond the raster, the row padding).

thumb_check.py BMP COLUMNS ROWS PALETTE (--raster ... | --view ...)
  PALETTE  the day palette as hex rrggbb words joined by commas
Prints "ok", or what differs on standard error with exit status 1.
"""
import subprocess
import sys

from PIL import Image


def expected_pixels(args, columns, rows, stride):
    """The thumbnail's expected indices, row by row, stride bytes a row."""
    if args[0] == "--view":
        view = open(args[1], "rb").read()
        if len(view) != columns * rows:
            raise ValueError(f"view holds {len(view)} bytes, not {columns} x {rows}")
        out = bytearray(stride * rows)
        for y in range(rows):
            out[y * stride:y * stride + columns] = view[y * columns:(y + 1) * columns]
        return out
    if args[0] != "--raster":
        raise ValueError(f"unknown source {args[0]}")
    raster = open(args[1], "rb").read()
    width, height, z, max_x, max_y = (int(v) for v in args[2:7])
    if len(raster) != width * height:
        raise ValueError(f"raster holds {len(raster)} bytes, not {width} x {height}")
    out = bytearray(stride * rows)
    for y in range(rows):
        if y * z > max_y:
            break
        row = raster[(y * z) * width:(y * z + 1) * width]
        for x in range(columns):
            if x * z > max_x:
                break
            out[y * stride + x] = row[x * z]
    return out


def main():
    bmp = sys.argv[1]
    columns, rows = int(sys.argv[2]), int(sys.argv[3])
    palette = [bytes.fromhex(w) for w in sys.argv[4].split(",")]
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
        want = expected_pixels(sys.argv[5:], columns, rows, stride)
        got = im.tobytes()
        bad = [i for i in range(len(want)) if got[i] != want[i]]
        for i in bad[:5]:
            errors.append(f"pixel ({i % stride}, {i // stride}) is {got[i]}, expected {want[i]}")
        if bad:
            errors.append(f"{len(bad)} pixels differ")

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
