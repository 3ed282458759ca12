"""Clips segments to rectangles with shapely, as the oracle of the clipped-line tests.

Reads lines "left top right bottom x1 y1 x2 y2" from standard input and writes, for
each, "E" (nothing inside), "P x y" (one point inside) or "L x1 y1 x2 y2" (the part
inside, oriented as the input segment), coordinates in repr form.
"""
import sys

from shapely.geometry import LineString, box


def main():
    out = []
    for line in sys.stdin:
        if not line.strip():
            continue
        l, t, r, b, x1, y1, x2, y2 = (float(v) for v in line.split())
        part = LineString([(x1, y1), (x2, y2)]).intersection(box(l, t, r, b))
        if part.is_empty:
            out.append("E")
        elif part.geom_type == "Point":
            out.append("P %r %r" % (part.x, part.y))
        elif part.geom_type == "LineString":
            (ax, ay), (bx, by) = part.coords[0], part.coords[-1]
            # Orient as the input: the first point nearer the segment's start.
            if (ax - x1) ** 2 + (ay - y1) ** 2 > (bx - x1) ** 2 + (by - y1) ** 2:
                ax, ay, bx, by = bx, by, ax, ay
            out.append("L %r %r %r %r" % (ax, ay, bx, by))
        else:
            out.append("? " + part.geom_type)
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
