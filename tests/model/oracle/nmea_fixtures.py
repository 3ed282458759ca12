#!/usr/bin/python3
"""The NMEA input layer against real captures.

usage: nmea_fixtures.py PROBE CAPTURE...

For each capture (NAME.log, with gpsd's decode in NAME.log.chk beside it):
 1. every position gpsd decoded as a fix (the lat/lon of each TPV report) is among the fixes
    the probe took, to 1e-6 degree, and none that gpsd marked simulated (status 8, a receiver
    in its demonstration mode) is;
 2. the values the probe took, in their order, are those the capture's own sentences say,
    read field by field with pynmea2 (check=True): fixes from valid GGA/GLL/RMC/GNS/RMA
    (status A or none, GGA quality 1 to 7, no mode letter N or S),
    course and speed from RMC/VTG/RMA, headings from HDG/HDT/HDM (the stand-in boat holds
    true bearings), speed through water from VHW, depth from DBT/DPT, wind from MWV and
    MWD, variation from RMC/HDG/RMA; every kind of data from every talker (the probe's
    device list is empty, and all talkers of a capture come from its one port: one source).
gpsd's own speeds and variation are estimates of its own, so only positions are taken from
the .chk. Prints what differs and exits 1 on any difference."""
import json
import math
import subprocess
import sys

import pynmea2

KNOT = 1.852
# Mode letters of NMEA 2.3 that carry no fix: data not valid, simulator.
NO_FIX_MODES = ("N", "S")
GPSD_SIMULATED = 8
FEET = 0.3048
FATHOM = 1.8288


def wrap(deg):
    deg = math.fmod(deg, 360.0)
    return deg + 360.0 if deg < 0 else deg


def num(text):
    return float(text) if text not in (None, "") else None


class Expected:
    """What the input layer should take from a capture, as pynmea2 reads its fields."""

    def __init__(self):
        self.values = []          # ("fix", lat, lon_west) or (item, value)
        self.heading = None       # true heading held (the stand-in boat's reference is true)
        self.variation = 0.0

    def take(self, kind, talker):
        # One port, one source: the receiver may name itself GP in one sentence and GN in
        # the next, and an instrument bus speaks with many talkers.
        return True

    def item(self, name, value):
        self.values.append((name, value))

    def feed(self, msg):
        if not isinstance(msg, pynmea2.TalkerSentence):
            return
        t, talker = msg.sentence_type, msg.talker
        fix = cog = sog = heading_true = heading_mag = stw = depth = variation = None
        aws = awa = tws = twa = twd_true = twd_mag = None
        if t == "GGA":
            if msg.gps_qual not in ("", None) and 1 <= int(msg.gps_qual) <= 7 and msg.lat:
                fix = (msg.latitude, -msg.longitude)
        elif t == "GLL":
            if msg.status in ("A", "", None) and getattr(msg, "faa_mode", "") not in NO_FIX_MODES and msg.lat:
                fix = (msg.latitude, -msg.longitude)
        elif t in ("RMC", "RMA"):
            status = msg.status if t == "RMC" else msg.data_status
            mode = msg.data[11] if len(msg.data) > 11 else ""
            if status == "A" and mode not in NO_FIX_MODES:
                fix = (msg.latitude, -msg.longitude) if msg.lat else None
                speed = num(msg.spd_over_grnd)
                sog = speed * KNOT if speed is not None else None
                cog = num(msg.true_course if t == "RMC" else msg.crse_over_grnd)
                v = num(msg.mag_variation if t == "RMC" else msg.variation)
                side = msg.mag_var_dir if t == "RMC" else msg.var_dir
                if v is not None:
                    variation = v if side == "E" else -v
        elif t == "GNS":
            if msg.mode_indicator.strip("".join(NO_FIX_MODES)) and msg.lat:
                fix = (msg.latitude, -msg.longitude)
        elif t == "VTG":
            if msg.faa_mode not in NO_FIX_MODES:
                cog = num(msg.true_track)
                if cog is None and num(msg.mag_track) is not None:
                    cog = "magnetic:%r" % num(msg.mag_track)
                knots = num(msg.spd_over_grnd_kts)
                sog = knots * KNOT if knots is not None else num(msg.spd_over_grnd_kmph)
        elif t == "HDG":
            h = num(msg.heading)
            if h is not None:
                d = num(msg.deviation) or 0.0
                heading_mag = wrap(h + (d if msg.dev_dir != "W" else -d))
            v = num(msg.variation)
            if v is not None:
                variation = v if msg.var_dir == "E" else -v
        elif t == "HDT":
            heading_true = num(msg.heading)
        elif t == "HDM":
            heading_mag = num(msg.heading)
        elif t == "VHW":
            knots = num(msg.water_speed_knots)
            stw = knots * KNOT if knots is not None else num(msg.water_speed_km)
        elif t == "DBT":
            m, f, fm = num(msg.depth_meters), num(msg.depth_feet), num(msg.depth_fathoms)
            depth = m if m is not None else f * FEET if f is not None else fm * FATHOM if fm is not None else None
        elif t == "DPT":
            depth = num(msg.depth)
        elif t == "MWV":
            if msg.status in ("A", "", None):
                factor = {"K": 1.0, "M": 3.6, "N": KNOT, "S": 1.609344}[msg.wind_speed_units]
                speed = num(msg.wind_speed)
                speed = speed * factor if speed is not None else None
                if msg.reference == "R":
                    aws, awa = speed, num(msg.wind_angle)
                else:
                    tws, twa = speed, num(msg.wind_angle)
        elif t == "MWD":
            twd_true, twd_mag = num(msg.direction_true), num(msg.direction_magnetic)
            knots, ms = num(msg.wind_speed_knots), num(msg.wind_speed_meters)
            tws = knots * KNOT if knots is not None else ms * 3.6 if ms is not None else None
        else:
            return

        if variation is not None and self.take("variation", talker):
            self.item("variation", variation)
            self.variation = variation
        if fix is not None and self.take("position", talker):
            self.values.append(("fix",) + fix)
        if isinstance(cog, str):
            cog = wrap(float(cog.split(":")[1]) + self.variation)
        if (cog is not None or sog is not None) and self.take("ground", talker):
            if cog is not None:
                self.item("cog", cog)
            if sog is not None:
                self.item("sog", sog)
        if heading_true is not None or heading_mag is not None:
            h = heading_true if heading_true is not None else wrap(heading_mag + self.variation)
            if self.take("heading", talker):
                self.item("heading", h)
                self.heading = h
        if stw is not None and self.take("stw", talker):
            self.item("stw", stw)
        if depth is not None and self.take("depth", talker):
            self.item("depth", depth)
        if (aws is not None or awa is not None) and self.take("apparent", talker):
            if aws is not None:
                self.item("aws", aws)
            if awa is not None and self.heading is not None:
                self.item("awd", wrap(self.heading + awa))
        twd = twd_true
        if twd is None and twd_mag is not None:
            twd = wrap(twd_mag + self.variation)
        if twd is None and twa is not None and self.heading is not None:
            twd = wrap(self.heading + twa)
        if (tws is not None or twd is not None) and self.take("true", talker):
            if tws is not None:
                self.item("tws", tws)
            if twd is not None:
                self.item("twd", twd)


def probe_values(probe, capture):
    out = subprocess.run([probe, "nmea", capture], capture_output=True, text=True, check=True).stdout
    values = []
    for line in out.splitlines():
        parts = line.split()
        if parts[0] == "fix":
            values.append(("fix", float(parts[1]), float(parts[2])))
        else:
            if parts[2] != "4":
                raise SystemExit("%s: state %s, not from a device: %s" % (capture, parts[2], line))
            values.append((parts[0], float(parts[1])))
    return values


def check(probe, capture):
    problems = []
    ours = probe_values(probe, capture)
    fixes = [(v[1], v[2]) for v in ours if v[0] == "fix"]

    positions, simulated = set(), set()
    with open(capture + ".chk") as chk:
        for line in chk:
            if line.startswith("{"):
                report = json.loads(line)
                if report.get("class") == "TPV" and "lat" in report and "lon" in report:
                    at = (report["lat"], report["lon"])
                    (simulated if report.get("status") == GPSD_SIMULATED else positions).add(at)
    if not positions and not simulated:
        problems.append("gpsd decoded no position")

    def among_fixes(lat, lon):
        return any(abs(lat - f[0]) <= 1e-6 and abs(-lon - f[1]) <= 1e-6 for f in fixes)

    for lat, lon in sorted(positions):
        if not among_fixes(lat, lon):
            problems.append("gpsd's position %.9f %.9f is not among our %d fixes" % (lat, lon, len(fixes)))
    for lat, lon in sorted(simulated):
        if among_fixes(lat, lon):
            problems.append("gpsd's simulated position %.9f %.9f was taken as a fix" % (lat, lon))

    expected = Expected()
    with open(capture) as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            try:
                msg = pynmea2.parse(line, check=True)
            except (pynmea2.ParseError, pynmea2.ChecksumError, pynmea2.SentenceTypeError, ValueError):
                continue
            expected.feed(msg)
    theirs = expected.values
    if len(ours) != len(theirs):
        problems.append("%d values taken, the sentences give %d" % (len(ours), len(theirs)))
    for i, (a, b) in enumerate(zip(ours, theirs)):
        same = a[0] == b[0] and all(abs(x - y) <= (1e-9 if a[0] == "fix" else 1e-6) for x, y in zip(a[1:], b[1:]))
        if not same:
            problems.append("value %d: ours %r, the sentence's %r" % (i, a, b))
            break
    print("%s: %d values, %d fixes, %d gpsd positions, %d simulated" %
          (capture, len(ours), len(fixes), len(positions), len(simulated)))
    for p in problems:
        print("  " + p)
    return not problems


def main():
    if len(sys.argv) < 3:
        raise SystemExit(__doc__)
    ok = all([check(sys.argv[1], capture) for capture in sys.argv[2:]])
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
