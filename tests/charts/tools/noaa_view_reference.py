#!/usr/bin/python3
"""The view a NOAA chart should show, computed from another decoder's pixels.

Reads the full-size palette indices of a chart (GDAL's decode: gdal_translate -of ENVI,
one byte a pixel, row by row) and writes the view image that the chart's rendering rule
gives for a view origin, size and zoom:

  * view row i shows raster row y0 + i * zoom, while that row is at most last_row;
  * view column k stands for raster columns x0 + k * zoom ... x0 + k * zoom + zoom - 1,
    none past last_col (a partly covered last column still gets its colour);
  * at zoom 1 a view pixel is its raster pixel; reduced, the runs of equal pixels that
    touch a view pixel compete for it:
      weighted   (Mercator charts): a run weighs the pixels it has inside the view pixel,
                 four times that when it is black; the heaviest so far is the candidate and
                 a later run must be strictly heavier; the run that completes the view
                 pixel competes with the plain count it adds and wins only when that is
                 strictly greater than the candidate's weight; the rest of that run fills
                 whole view pixels, and what remains starts the next one as the candidate
                 (four times its count when black);
      black-wins (polyconic charts): a black run makes its view pixel black outright;
                 other runs compete by their plain count, the completing run by its share;
  * view pixels the raster does not reach stay 0 (as in a new image).

usage: noaa_view_reference.py RAW WIDTH HEIGHT X0 Y0 COLS ROWS ZOOM LAST_COL LAST_ROW
                              weighted|black-wins BLACK_INDEX OUT
"""
import mmap
import re
import sys

RUN = re.compile(rb"(.)\1*", re.S)


def reduce_row(row, x0, x1, zoom, mode, black):
    """The view pixels of one raster row between columns x0 and x1 (inclusive)."""
    out = bytearray()
    if zoom == 1:
        return bytearray(row[x0:x1 + 1])
    filled = 0      # raster pixels of the pending view pixel covered so far
    candidate = 0   # its colour so far
    weight = 0      # and that colour's weight

    def weigh(index, count):
        if index != black:
            return count
        return zoom if mode == "black-wins" else 4 * count

    for m in RUN.finditer(row):
        start, end = m.start(), m.end()  # end exclusive
        if end <= x0:
            continue
        if start > x1:
            break
        index = row[start]
        n = min(end, x1 + 1) - max(start, x0)
        while n > 0:
            if filled == 0:
                if n >= zoom:
                    whole = n // zoom
                    out += bytes([index]) * whole
                    n -= whole * zoom
                    continue
                filled, candidate, weight = n, index, weigh(index, n)
                break
            need = zoom - filled
            if n < need:
                w = weigh(index, n)
                if w > weight:
                    candidate, weight = index, w
                filled += n
                break
            wins = (mode == "black-wins" and index == black) or need > weight
            out.append(index if wins else candidate)
            filled = 0
            n -= need
    if filled > 0:
        out.append(candidate)
    return out


def main(argv):
    (raw, width, height, x0, y0, cols, rows, zoom, last_col, last_row, mode, black, out_path) = argv[1:]
    width, height, x0, y0, cols, rows, zoom = map(int, (width, height, x0, y0, cols, rows, zoom))
    last_col, last_row, black = int(last_col), int(last_row), int(black)
    view = bytearray(cols * rows)
    with open(raw, "rb") as f, mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ) as data:
        for i in range(rows):
            r = y0 + i * zoom
            if r > last_row or r < 0 or x0 > last_col:
                continue
            row = data[r * width:(r + 1) * width]
            pixels = reduce_row(row, x0, last_col, zoom, mode, black)[:cols]
            view[i * cols:i * cols + len(pixels)] = pixels
    with open(out_path, "wb") as f:
        f.write(view)


if __name__ == "__main__":
    main(sys.argv)
