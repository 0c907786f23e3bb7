#!/usr/bin/env python3
"""Writes report templates (.rap) of every report type, built only from the file layout: the
80-byte head with struct, the statement periods for type zestawienie, and the text part encoded
to Windows-1250 by iconv. Beside each NAME.rap goes NAME.txt, the values written, one
"key<TAB>value" a line in UTF-8, for the test to compare with what the loader reads.

usage: make_golden_templates.py OUT_DIR
"""
import struct
import subprocess
import sys
from pathlib import Path


def cp1250(text):
    return subprocess.run(["iconv", "-f", "UTF-8", "-t", "WINDOWS-1250"], input=text.encode("utf-8"),
                          check=True, capture_output=True).stdout


def days(y, m, d, hh=0, mm=0):
    # Date-time days since 1899-12-30 (all dates here are after it).
    from datetime import datetime
    delta = datetime(y, m, d, hh, mm) - datetime(1899, 12, 30)
    return delta.days + delta.seconds / 86400.0


def write(out, name, t):
    head = struct.pack("<Iiiii7dB3s", t["flags"], t["type"], t["period"], t["aIncX"], t["bIncX"],
                       t["aMax"], t["aMin"], t["bMax"], t["bMin"], t["aInc"], t["bInc"], t["periodTime"],
                       t["periodDays"], bytes(t["reserved"]))
    assert len(head) == 80
    if t["type"] == 4:
        head += struct.pack("<12d", *t["periods"])
        assert len(head) == 176
    lines = list(t["lines"]) + list(t["header"]) + ["==="]
    for row in t["rows"]:
        lines.append(";")
        lines.extend(cell if cell else " " for cell in row)
    text = "".join(line + "\r\n" for line in lines)
    (out / (name + ".rap")).write_bytes(head + cp1250(text))

    m = []
    for k in ("flags", "type", "period", "aIncX", "bIncX", "periodDays"):
        m.append((k, str(t[k])))
    for k in ("aMax", "aMin", "bMax", "bMin", "aInc", "bInc", "periodTime"):
        m.append((k, repr(float(t[k]))))
    m.append(("reserved", " ".join(str(b) for b in t["reserved"])))
    m.append(("periods", " ".join(repr(float(v)) for v in t.get("periods", [0.0] * 12))))
    for i, line in enumerate(t["lines"]):
        m.append(("line%d" % i, line))
    m.append(("headerCount", str(len(t["header"]))))
    for i, line in enumerate(t["header"]):
        m.append(("header%d" % i, line))
    m.append(("rowCount", str(len(t["rows"]))))
    for r, row in enumerate(t["rows"]):
        for c, cell in enumerate(row):
            m.append(("cell%d.%d" % (r, c), cell if cell else " "))
    with open(out / (name + ".txt"), "w", encoding="utf-8", newline="\n") as f:
        for k, v in m:
            assert "\t" not in v and "\n" not in v
            f.write(k + "\t" + v + "\n")


def base(type_, flags):
    return {
        "flags": flags, "type": type_, "period": 0, "aIncX": 10, "bIncX": 10,
        "aMax": 0.0, "aMin": 0.0, "bMax": 0.0, "bMin": 0.0, "aInc": 0.0, "bInc": 0.0,
        "periodTime": 1.0, "periodDays": 0, "reserved": [0, 0, 0],
        "lines": ["Wykres", "Wykres", "yy-MM-dd hh:mm:ss", "yy-MM-dd hh:mm:ss", "###0.###", "###0.###",
                  "Raport", "###0.###", "", "", ""],
        "header": [], "rows": [],
    }


def row(n, id_, name, unit, desc, kind, fmt="###0.##", chart="", colour="", mn="", mx="", a="", b=""):
    return [str(n), str(id_), name, unit, desc, kind, fmt, chart, colour, mn, mx, a, b]


def main():
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    header_bits = (1 << 26) | (1 << 27) | (1 << 28)

    t = base(0, 1 | header_bits | (1 << 29))
    t["period"] = 8
    t["lines"][6] = "Zużycie energii"
    t["header"] = ["Zakład Łódź – hala 2", "", "Odczyty godzinowe"]
    t["rows"] = [row(0, 12, "Moc czynna", "kW", "Moc pobierana", "średnia", mn="0", mx="500,5", a="1,5", b="-2"),
                 row(1, 13, "Ciśnienie", "bar", "", "maksimum"),
                 row(2, 0, "Suma", "", "", "exp", mn="$0 + $1")]
    write(out, "tabela", t)

    t = base(1, 2 | header_bits)
    t["period"] = 15
    t["periodDays"] = 7
    t["periodTime"] = 1.0 + 6 / 24.0
    t["lines"][7] = "0.00"
    write(out, "zmienne", t)

    t = base(2, 1 | 0xFFFFC)  # every chart bit
    t["aIncX"], t["bIncX"] = 3, 17
    t["aMax"], t["aMin"], t["bMax"], t["bMin"], t["aInc"], t["bInc"] = 120.5, -20.25, 1e6, 0.001, 10.0, 0.5
    t["lines"][0:6] = ["Temperatura zewnętrzna", "Wilgotność", "hh:mm", "dd.MM", "0.0", "0 %"]
    t["reserved"] = [0xCC, 0x17, 0xFF]
    t["rows"] = [row(0, 21, "T zew", "°C", "czujnik północny", "ostatnia", chart="A-liniowy", colour="9"),
                 row(1, 22, "RH", "%", "", "ostatnia", chart="B-punktowy", colour="12")]
    write(out, "wykres", t)

    t = base(3, 1 | (1 << 21) | (1 << 23) | (1 << 24) | header_bits)
    t["lines"][8:11] = ["0,2,", "", "1,"]
    t["header"] = ["Zdarzenia alarmowe"]
    write(out, "zdarzenia", t)

    t = base(4, 1 | header_bits)
    t["period"] = 16
    t["periods"] = [days(2009, 4, 1), days(2009, 9, 30), days(2001, 1, 1, 7), days(2001, 1, 1, 13),
                    days(2001, 1, 1, 19), days(2001, 1, 1, 22), days(2009, 10, 1), days(2009, 3, 31),
                    days(2001, 1, 1, 7), days(2001, 1, 1, 13), days(2001, 1, 1, 16), days(2001, 1, 1, 21, 30)]
    t["rows"] = [row(0, 31, "Energia", "kWh", "licznik główny", "przyrost")]
    write(out, "zestawienie", t)

    t = base(5, 1 | header_bits)
    t["period"] = 14
    t["rows"] = [row(i, 100 + i, "Z%d" % i, "", "", "pierwsza" if i % 2 else "suma") for i in range(20)]
    write(out, "ntabela", t)


if __name__ == "__main__":
    main()
