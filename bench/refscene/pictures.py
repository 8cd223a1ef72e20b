#!/usr/bin/env python3
"""Draws the reference scene's own pictures as PNG files, the same bytes on
every machine (no drawing program involved).

usage: pictures.py OUTDIR

  ref01.png, ref02.png  1024x576 opaque noise backgrounds (two seeds)
  rf_normal.png         400x500 figure whose alpha falls off over 24 pixels
  window.png            1000x180 black message window (its darkening is the
                        window opacity of the settings)
"""

import os
import random
import struct
import sys
import zlib


def write_png(path, width, height, rows, alpha):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\0" + row for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 6 if alpha else 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def noise(path, seed):
    rng = random.Random(seed)
    write_png(path, 1024, 576, [rng.randbytes(1024 * 3) for _ in range(576)], False)


def figure(path):
    width, height, edge = 400, 500, 24.0
    cx, cy, rx, ry = width / 2, height / 2, width / 2 - 2, height / 2 - 2
    rows = []
    for y in range(height):
        row = bytearray()
        for x in range(width):
            # Distance inside the ellipse's rim, roughly in pixels.
            dx, dy = (x + 0.5 - cx) / rx, (y + 0.5 - cy) / ry
            inside = (1.0 - (dx * dx + dy * dy) ** 0.5) * min(rx, ry)
            a = max(0, min(255, int(inside / edge * 255)))
            row += bytes((200 - y * 120 // height, 120 + x * 100 // width, 180, a))
        rows.append(bytes(row))
    write_png(path, width, height, rows, True)


def window(path):
    write_png(path, 1000, 180, [b"\0\0\0\xff" * 1000] * 180, True)


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    out = argv[1]
    os.makedirs(out, exist_ok=True)
    noise(os.path.join(out, "ref01.png"), 1)
    noise(os.path.join(out, "ref02.png"), 2)
    figure(os.path.join(out, "rf_normal.png"))
    window(os.path.join(out, "window.png"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
