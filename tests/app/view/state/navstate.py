#!/usr/bin/python3
"""NavState.dat as its layout gives it, independently of the program.

  navstate.py decode FILE PREFIX KIND...   prints the records as JSON; PREFIX is the length
                                           of the console block, each KIND the view-state
                                           class of a record: grid (76 bytes), mercator (44),
                                           frame (28)
  navstate.py grid OUT PREFIXFILE JSON     writes the console block of PREFIXFILE, then one
                                           plotting-grid window from the JSON object's
                                           fields (placement, name, mode, chart, values)
"""
import json
import struct
import sys

VALUE_NAMES = ["effectiveScale", "boatPropertiesShown", "boatOnChart", "requestedZoom", "panSector", "active",
               "centerX", "centerY", "clientLeft", "clientRight", "clientTop", "clientBottom",
               "quickViewLeft", "quickViewTop", "quickViewRight", "quickViewBottom", "quickViewShown", "anchor"]
CHART_FIELDS = {
    "grid": ("<8d3i", ["latitude", "longitude", "originNorthing", "originU", "refU", "degPerPixel", "gridRadius",
                       "gridPixelsPerU", "originX", "originY", "zoom"]),
    "mercator": ("<2d3i2d", ["latitude", "longitude", "originX", "originY", "zoom", "viewEasting", "viewNorthing"]),
    "frame": ("<2d3i", ["latitude", "longitude", "originX", "originY", "zoom"]),
}


class Reader:
    def __init__(self, data, at):
        self.data, self.at = data, at

    def take(self, fmt):
        size = struct.calcsize(fmt)
        if self.at + size > len(self.data):
            raise SystemExit("truncated at %d" % self.at)
        values = struct.unpack_from(fmt, self.data, self.at)
        self.at += size
        return values


def decode(path, prefix, kinds):
    data = open(path, "rb").read()
    r = Reader(data, prefix)
    (n,) = r.take("<i")
    records = []
    for i in range(n):
        start = r.at
        (length,) = r.take("<i")
        placement = list(r.take("<11i"))
        (l,) = r.take("<i")
        raw = r.take("<%ds" % l)[0]
        if raw[-1:] != b"\0":
            raise SystemExit("name without its zero byte")
        (mode,) = r.take("<i")
        fmt, names = CHART_FIELDS[kinds[i]]
        chart = dict(zip(names, r.take(fmt)))
        values = dict(zip(VALUE_NAMES, r.take("<18i")))
        records.append({"placementLength": length, "placement": placement, "nameLength": l,
                        "name": raw[:-1].decode("latin-1"), "mode": mode, "chart": chart, "values": values,
                        "size": r.at - start})
    print(json.dumps({"count": n, "records": records, "rest": len(data) - r.at}))


def write_grid(out, prefix_file, spec):
    spec = json.loads(spec)
    body = open(prefix_file, "rb").read()
    body += struct.pack("<i", 1)
    body += struct.pack("<i", 44) + struct.pack("<11i", *spec["placement"])
    name = spec["name"].encode("latin-1") + b"\0"
    body += struct.pack("<i", len(name)) + name + struct.pack("<i", spec["mode"])
    c = spec["chart"]
    body += struct.pack("<8d3i", *[c[k] for k in CHART_FIELDS["grid"][1]])
    body += struct.pack("<18i", *[spec["values"].get(k, 0) for k in VALUE_NAMES])
    open(out, "wb").write(body)


if __name__ == "__main__":
    if sys.argv[1] == "decode":
        decode(sys.argv[2], int(sys.argv[3]), sys.argv[4:])
    else:
        write_grid(sys.argv[2], sys.argv[3], sys.argv[4])
