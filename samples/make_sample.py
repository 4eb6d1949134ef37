#!/usr/bin/env python3
"""Writes the bundled sample: three LightWave objects (LWOB) and the scene that places them.

Run it from anywhere; it rewrites the files beside it. The objects are small solids with two
or three surfaces each, among their polygons quads and pentagons.
"""
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def string(s):
    b = s.encode("ascii") + b"\0"
    return b + (b"\0" if len(b) % 2 else b"")


def chunk(tag, body):
    return tag + struct.pack(">I", len(body)) + body + (b"\0" if len(body) % 2 else b"")


def sub(tag, body):
    return tag + struct.pack(">H", len(body)) + body + (b"\0" if len(body) % 2 else b"")


def lwob(points, surfaces, polygons):
    """points: [(x, y, z)]; surfaces: [(name, (r, g, b), flags)]; polygons: [(surface, [i...])]"""
    pnts = b"".join(struct.pack(">fff", *p) for p in points)
    srfs = b"".join(string(name) for name, _, _ in surfaces)
    pols = b"".join(struct.pack(">H", len(c)) + struct.pack(">%dH" % len(c), *c) + struct.pack(">h", s)
                    for s, c in polygons)
    surf = b"".join(chunk(b"SURF", string(name) + sub(b"COLR", bytes(rgb) + b"\0") + sub(b"FLAG", struct.pack(">H", flags)))
                    for name, rgb, flags in surfaces)
    body = b"LWOB" + chunk(b"PNTS", pnts) + chunk(b"SRFS", srfs) + chunk(b"POLS", pols) + surf
    return b"FORM" + struct.pack(">I", len(body)) + body


def box():
    # A 2 x 1 x 2 slab: sides and bottom in one surface, the top in another.
    p = [(x, y, z) for y in (0.0, 1.0) for z in (-1.0, 1.0) for x in (-1.0, 1.0)]
    # 0..3 bottom, 4..7 top; index = 4*y + 2*z + x. Every face is wound so that its normal
    # (edge AB x edge BC) points out of the solid.
    faces = [
        (2, [4, 6, 7, 5]),  # top
        (1, [0, 1, 3, 2]),  # bottom
        (1, [0, 4, 5, 1]),  # z = -1
        (1, [2, 3, 7, 6]),  # z = +1
        (1, [0, 2, 6, 4]),  # x = -1
        (1, [1, 5, 7, 3]),  # x = +1
    ]
    return lwob(p, [("Base Sides", (90, 90, 110), 0), ("Base Top", (200, 180, 120), 0)], faces)


def tower():
    # A pentagonal prism with a pentagonal roof: walls, floor, and a double-sided roof.
    ring = [(0.6 * math.cos(2 * math.pi * i / 5), 0.6 * math.sin(2 * math.pi * i / 5)) for i in range(5)]
    p = [(x, 0.0, z) for x, z in ring] + [(x, 2.0, z) for x, z in ring]
    faces = [(1, [i, 5 + i, 5 + (i + 1) % 5, (i + 1) % 5]) for i in range(5)]
    faces.append((2, [0, 1, 2, 3, 4]))  # floor
    faces.append((3, [9, 8, 7, 6, 5]))  # roof
    return lwob(p, [("Tower Wall", (180, 60, 50), 0), ("1st Floor", (120, 120, 120), 0),
                    ("\"Roof\"", (40, 90, 160), 0x100)], faces)


def pyramid():
    p = [(-0.5, 0.0, -0.5), (0.5, 0.0, -0.5), (0.5, 0.0, 0.5), (-0.5, 0.0, 0.5), (0.0, 1.0, 0.0)]
    faces = [(1, [0, 1, 2, 3])] + [(2, [i, 4, (i + 1) % 4]) for i in range(4)]
    return lwob(p, [("Pyramid Base", (60, 60, 60), 0), ("Pyramid Faces", (230, 200, 40), 0)], faces)


SCENE = """LWSC
1

FirstFrame 1
LastFrame 60
FrameStep 1

LoadObject Objects\\base.lwo
ShowObject 6 7
ObjectMotion (unnamed)
  9
  2
  0 0 0 0 0 0 1 1 1
  0 0 0 0 0
  4 0 0 90 0 0 1 1 1
  60 1 0 0 0
EndBehavior 1
ShadowOptions 7

LoadObject Objects\\tower.lwo
ShowObject 6 7
ObjectMotion (unnamed)
  9
  1
  0.5 1 0 0 0 0 1 1 1
  0 0 0 0 0
EndBehavior 1
ParentObject 1
PivotPoint 0 -0.5 0
ShadowOptions 7

AddNullObject Spinner
ShowObject 6 7
ObjectMotion (unnamed)
  9
  3
  -1 1 0 0 0 0 1 1 1
  0 0 0 0 0
  -1 1 0 180 0 0 1 1 1
  30 0 0 0 0
  -1 1 0 360 0 0 1 1 1
  60 0 0 0 0
EndBehavior 2
ShadowOptions 7

LoadObject Objects\\pyramid.lwo
ShowObject 6 7
ObjectMotion (unnamed)
  9
  2
  1 0 0 0 0 0 1 1 1
  0 0 0 0 0
  1 0.5 0 0 30 15 1.5 1.5 1.5
  60 0 0.5 0 0
EndBehavior 1
ParentObject 3
ShadowOptions 7

AmbientColor 255 255 255
AmbIntensity 0.250000

AddLight
LightName Light
ShowLight 0 7
LightMotion (unnamed)
  9
  1
  -2 4 -3 30 40 0 1 1 1
  0 0 0 0 0
EndBehavior 1
LightColor 255 255 255
LgtIntensity 1.000000
LightType 0
ShadowCasting 1

ShowCamera 1 2
CameraMotion (unnamed)
  9
  2
  0 3 -8 0 20 0 1 1 1
  0 0 0 0 0
  6 3 -6 -30 20 0 1 1 1
  60 0 0 0 0
EndBehavior 1
TargetObject 1
ZoomFactor 3.200000
RenderMode 2
"""


def main():
    os.makedirs(os.path.join(HERE, "objects"), exist_ok=True)
    for name, data in (("base", box()), ("tower", tower()), ("pyramid", pyramid())):
        with open(os.path.join(HERE, "objects", name + ".lwo"), "wb") as f:
            f.write(data)
    with open(os.path.join(HERE, "sample.lws"), "w", newline="\r\n") as f:
        f.write(SCENE)


if __name__ == "__main__":
    main()
