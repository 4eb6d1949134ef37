#!/usr/bin/env python3
"""Dumps the ASCII glyphs of an X11 PCF bitmap font as text (one-off conversion; the text
files it made are the project's font sources and are edited by hand from then on).

usage: pcf2txt.py font.pcf.gz [--proportional] > out.txt
Each glyph is printed on the font's full cell height ('#' ink, '.' clear). --proportional
trims every glyph to its ink columns plus one blank column after it."""
import gzip
import struct
import sys


def read_tables(data):
    assert data[:4] == b"\x01fcp"
    (count,) = struct.unpack_from("<I", data, 4)
    tables = {}
    for i in range(count):
        t, fmt, size, off = struct.unpack_from("<IIII", data, 8 + 16 * i)
        tables[t] = (fmt, off)
    return tables


def endian(fmt):
    return ">" if fmt & 4 else "<"


def metrics(data, off):
    (fmt,) = struct.unpack_from("<I", data, off)
    e = endian(fmt)
    out = []
    if fmt & 0x100:
        (n,) = struct.unpack_from(e + "h", data, off + 4)
        for i in range(n):
            b = data[off + 6 + 5 * i: off + 11 + 5 * i]
            out.append(tuple(x - 0x80 for x in b))
    else:
        (n,) = struct.unpack_from(e + "i", data, off + 4)
        for i in range(n):
            out.append(struct.unpack_from(e + "hhhhh", data, off + 8 + 12 * i))
    return out  # lsb, rsb, width, ascent, descent


def bitmaps(data, off):
    (fmt,) = struct.unpack_from("<I", data, off)
    e = endian(fmt)
    (n,) = struct.unpack_from(e + "i", data, off + 4)
    offsets = struct.unpack_from(e + "%di" % n, data, off + 8)
    base = off + 8 + 4 * n + 16
    return fmt, offsets, base


def encodings(data, off):
    (fmt,) = struct.unpack_from("<I", data, off)
    e = endian(fmt)
    min2, max2, min1, max1, default = struct.unpack_from(e + "hhhhh", data, off + 4)
    n = (max2 - min2 + 1) * (max1 - min1 + 1)
    idx = struct.unpack_from(e + "%dH" % n, data, off + 14)
    table = {}
    for code in range(128):
        if min1 == 0 and min2 <= code <= max2:
            g = idx[code - min2]
            if g != 0xFFFF:
                table[code] = g
    return table


def main():
    path = sys.argv[1]
    proportional = "--proportional" in sys.argv
    data = gzip.open(path).read() if path.endswith(".gz") else open(path, "rb").read()
    tables = read_tables(data)
    mets = metrics(data, tables[4][1])
    bfmt, boffs, bbase = bitmaps(data, tables[8][1])
    enc = encodings(data, tables[32][1])
    pad = 1 << (bfmt & 3)
    msb_bit = bool(bfmt & 8)
    ascent = max(m[3] for m in mets)
    descent = max(m[4] for m in mets)
    height = ascent + descent
    print("height %d" % height)
    print("baseline %d" % ascent)
    for code in range(32, 127):
        if code not in enc:
            continue
        lsb, rsb, width, asc, desc = mets[enc[code]]
        w = rsb - lsb
        stride = ((w + 7) // 8 + pad - 1) // pad * pad
        cell = [["."] * width for _ in range(height)]
        for r in range(asc + desc):
            for c in range(w):
                byte = data[bbase + boffs[enc[code]] + r * stride + c // 8]
                bit = (byte >> (7 - c % 8)) & 1 if msb_bit else (byte >> (c % 8)) & 1
                x, y = lsb + c, ascent - asc + r
                if bit and 0 <= x < width and 0 <= y < height:
                    cell[y][x] = "#"
        if proportional:
            cols = [x for x in range(width) if any(cell[y][x] == "#" for y in range(height))]
            if cols:
                cell = [row[cols[0]:cols[-1] + 1] + ["."] for row in cell]
            else:
                cell = [["."] * max(3, width // 2) for _ in range(height)]
        print("char %d %s" % (code, chr(code) if code != 32 else "space"))
        for row in cell:
            print("".join(row))
    return 0


if __name__ == "__main__":
    sys.exit(main())
