#!/usr/bin/python3
"""An independent reader of the program's archive encoding, for tests.

Written from the format's description, not from the C++ code, so that a field written in
the wrong place, order or width shows up as a difference instead of round-tripping.

Usage:
    archive_decode.py FILE [--class NAME=SCHEMA:LAYOUT ...] LAYOUT

LAYOUT is a comma-separated list of items, each optionally followed by *N (N times):
    u8 i8 u16 i16 u32 i32   integers, little-endian
    f64                     a double; printed as {"f64": value, "bits": "%016x"}
    str                     a string (both the 8-bit and the 16-bit forms)
    count                   an object count
    raw:N                   N raw bytes, printed as hex
    obj                     an object pointer; the class's own fields are read with the
                            LAYOUT given for it by --class (a class layout may hold
                            "obj" too)
    objs                    a count followed by that many object pointers

Prints a JSON list with one entry per item read, and fails (exit 1, message on stderr)
when the bytes do not follow the layout or do not end exactly where it does.

Other tests may import this module and use Reader directly; there a class's layout may
also be a function that takes the Reader and returns the fields (for records whose
arrays follow counts read earlier).
"""

import json
import struct
import sys


class DecodeError(Exception):
    pass


class Reader:
    def __init__(self, data, classes=None):
        self.data = data
        self.pos = 0
        # name -> (schema, layout items or a function of the reader)
        self.classes = classes or {}
        # Index numbering shared by classes and objects; entry 0 is the null pointer.
        self.table = [("null", None)]

    def take(self, n):
        if n < 0 or self.pos + n > len(self.data):
            raise DecodeError("end of data at byte %d (%d wanted)" % (self.pos, n))
        chunk = self.data[self.pos:self.pos + n]
        self.pos += n
        return chunk

    def unpack(self, fmt):
        size = struct.calcsize(fmt)
        return struct.unpack(fmt, self.take(size))[0]

    def u8(self):
        return self.unpack("<B")

    def u16(self):
        return self.unpack("<H")

    def u32(self):
        return self.unpack("<I")

    def f64(self):
        raw = self.take(8)
        return {"f64": struct.unpack("<d", raw)[0],
                "bits": "%016x" % struct.unpack("<Q", raw)[0]}

    def plain_length(self):
        """A length: a byte below FF; FF + WORD below FFFF; FF FFFF + DWORD."""
        b = self.u8()
        if b < 0xFF:
            return b
        w = self.u16()
        if w < 0xFFFF:
            return w
        return self.u32()

    def length(self):
        """A string's length prefix and whether 16-bit characters follow (FF FFFE, then
        the length again in one of the plain forms)."""
        b = self.u8()
        if b < 0xFF:
            return b, False
        w = self.u16()
        if w == 0xFFFE:
            return self.plain_length(), True
        if w < 0xFFFF:
            return w, False
        return self.u32(), False

    def string(self):
        n, wide = self.length()
        if wide:
            return self.take(2 * n).decode("utf-16-le", errors="replace")
        raw = self.take(n)
        try:
            return raw.decode("utf-8")
        except UnicodeDecodeError:
            raise DecodeError("string at byte %d is not UTF-8" % (self.pos - n))

    def count(self):
        w = self.u16()
        return self.u32() if w == 0xFFFF else w

    def obj(self):
        start = self.pos
        w = self.u16()
        if w == 0x7FFF:
            t = self.u32()
            form = "long"
        else:
            t = ((w & 0x8000) << 16) | (w & 0x7FFF)
            form = "short"
        if not (t & 0x80000000):
            if t == 0:
                return {"tag": "null"}
            if t >= len(self.table) or self.table[t][0] != "object":
                raise DecodeError("object reference to index %d at byte %d holds no object"
                                  % (t, start))
            return {"tag": "ref", "index": t, "form": form}
        if w == 0xFFFF:
            schema = self.u16()
            name_len = self.u16()
            if name_len >= 64:
                raise DecodeError("class name of %d characters at byte %d" % (name_len, start))
            name = self.take(name_len).decode("ascii")
            if name not in self.classes:
                raise DecodeError("unknown class %r at byte %d" % (name, start))
            if self.classes[name][0] != schema:
                raise DecodeError("class %s has schema %d, expected %d"
                                  % (name, schema, self.classes[name][0]))
            self.table.append(("class", name))
            tag = {"tag": "new-class", "class": name, "schema": schema,
                   "class-index": len(self.table) - 1}
        else:
            c = t & 0x7FFFFFFF
            if c == 0 or c >= len(self.table) or self.table[c][0] != "class":
                raise DecodeError("class reference to index %d at byte %d holds no class"
                                  % (c, start))
            name = self.table[c][1]
            tag = {"tag": "class-ref", "class": name, "class-index": c, "form": form}
        self.table.append(("object", name))
        tag["index"] = len(self.table) - 1
        fields = self.classes[name][1]
        tag["fields"] = fields(self) if callable(fields) else self.layout(fields)
        return tag

    def item(self, kind):
        if kind in ("u8", "i8", "u16", "i16", "u32", "i32"):
            fmt = {"u8": "<B", "i8": "<b", "u16": "<H", "i16": "<h", "u32": "<I", "i32": "<i"}[kind]
            return self.unpack(fmt)
        if kind == "f64":
            return self.f64()
        if kind == "str":
            return self.string()
        if kind == "count":
            return self.count()
        if kind.startswith("raw:"):
            return self.take(int(kind[4:])).hex()
        if kind == "obj":
            return self.obj()
        if kind == "objs":
            return [self.obj() for _ in range(self.count())]
        raise DecodeError("unknown layout item %r" % kind)

    def layout(self, items):
        return [self.item(kind) for kind in items]


def parse_layout(text):
    items = []
    for part in filter(None, text.split(",")):
        kind, _, times = part.partition("*")
        items.extend([kind] * (int(times) if times else 1))
    return items


def main(argv):
    args = argv[1:]
    classes = {}
    positional = []
    i = 0
    while i < len(args):
        if args[i] == "--class":
            name, _, rest = args[i + 1].partition("=")
            schema, _, layout = rest.partition(":")
            classes[name] = (int(schema, 0), parse_layout(layout))
            i += 2
        else:
            positional.append(args[i])
            i += 1
    if len(positional) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    path, layout = positional
    with open(path, "rb") as f:
        data = f.read()
    reader = Reader(data, classes)
    try:
        values = reader.layout(parse_layout(layout))
        if reader.pos != len(data):
            raise DecodeError("%d bytes left after the layout" % (len(data) - reader.pos))
    except DecodeError as e:
        print("decode error: %s" % e, file=sys.stderr)
        return 1
    json.dump(values, sys.stdout, ensure_ascii=False)
    sys.stdout.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
