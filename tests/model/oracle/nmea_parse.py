#!/usr/bin/python3
"""Reads NMEA sentences, one a line, from standard input and prints what pynmea2 makes of
each, one line per sentence, fields separated by tabs:

    ok <TAB> talker <TAB> type <TAB> field count <TAB> field 1 <TAB> field 2 ...
    error <TAB> the reason

Sentences are parsed with check=True, so a missing or wrong checksum is an error. For the
types pynmea2 has no class for, its own checksum routine checks the checksum and the fields
are the text between the commas ("unknown" in place of "ok")."""
import sys

import pynmea2


def describe(line):
    try:
        msg = pynmea2.parse(line, check=True)
        return ["ok", msg.talker, msg.sentence_type, str(len(msg.data))] + list(msg.data)
    except pynmea2.SentenceTypeError:
        pass
    except pynmea2.ParseError as e:
        return ["error", str(e)]
    if not line.startswith("$") or "*" not in line:
        return ["error", "no checksum"]
    body, checksum = line[1:].split("*", 1)
    if "%02X" % pynmea2.NMEASentence.checksum(body) != checksum:
        return ["error", "checksum"]
    fields = body.split(",")
    return ["unknown", fields[0][:2], fields[0][2:], str(len(fields) - 1)] + fields[1:]


for raw in sys.stdin:
    line = raw.rstrip("\r\n")
    if line:
        print("\t".join(describe(line)))
