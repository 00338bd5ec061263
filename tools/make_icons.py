#!/usr/bin/env python3
"""Draws the phone app's home-screen icons (a gold shield with a sword on the night-blue of the
page) as PNG files, with nothing but the standard library, so the build needs no image tools.

Usage: make_icons.py OUTPUT_FOLDER [SIZE ...]   (default sizes: 192 512)
Writes OUTPUT_FOLDER/icon-SIZE.png. The picture keeps its important part inside the middle 80 % circle,
so launchers that cut the icon to a circle ("maskable") keep the whole shield.
"""
import math
import os
import struct
import sys
import zlib

BACKGROUND_TOP = (30, 58, 138)
BACKGROUND_BOTTOM = (15, 23, 42)
SHIELD = (250, 204, 21)
SHIELD_EDGE = (161, 98, 7)
BLADE = (226, 232, 240)
HILT = (120, 53, 15)
SAMPLES = 3  # per axis: 9 samples a pixel smooth the edges


def shield_distance(x, y):
    """Negative inside the shield outline; coordinates run from -1 to 1, y down."""
    # A flat top with rounded shoulders, sides that curve in to a point at the bottom.
    if y < -0.52:
        return -0.52 - y if abs(x) < 0.5 else math.hypot(abs(x) - 0.5, y + 0.52) - 0.0
    half_width = 0.56 * math.cos(max(0.0, y + 0.46) / 1.12 * math.pi / 2) ** 0.8
    if y > 0.66:
        return y - 0.66 + abs(x)
    return max(abs(x) - half_width, -0.58 - y)


def colour_at(x, y):
    """The icon's colour at a point, coordinates from -1 to 1."""
    t = (y + 1) / 2
    colour = tuple(a + (b - a) * t for a, b in zip(BACKGROUND_TOP, BACKGROUND_BOTTOM))
    d = shield_distance(x, y)
    if d < 0.0:
        colour = SHIELD_EDGE if d > -0.07 else SHIELD
        # The sword: a blade from the top to the point, a cross guard and a grip.
        if abs(x) < 0.07 and -0.62 < y < 0.42:
            colour = BLADE if y < 0.24 else HILT
        if abs(y - 0.24) < 0.05 and abs(x) < 0.3:
            colour = HILT
    return colour


def render(size):
    rows = []
    for py in range(size):
        row = bytearray([0])  # filter type: none
        for px in range(size):
            acc = [0.0, 0.0, 0.0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = ((px + (sx + 0.5) / SAMPLES) / size) * 2 - 1
                    y = ((py + (sy + 0.5) / SAMPLES) / size) * 2 - 1
                    c = colour_at(x / 0.95, y / 0.95)
                    acc[0] += c[0]
                    acc[1] += c[1]
                    acc[2] += c[2]
            n = SAMPLES * SAMPLES
            row += bytes(int(v / n + 0.5) for v in acc)
        rows.append(bytes(row))
    return b"".join(rows)


def png(size, pixels):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)  # 8-bit RGB
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(pixels, 9)) + chunk(b"IEND", b"")


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    folder = argv[1]
    try:
        sizes = [int(s) for s in argv[2:]] or [192, 512]
    except ValueError:
        print("make_icons.py: sizes must be whole numbers of pixels", file=sys.stderr)
        return 2
    if any(s < 16 or s > 1024 for s in sizes):
        print("make_icons.py: sizes must be between 16 and 1024 pixels", file=sys.stderr)
        return 2
    os.makedirs(folder, exist_ok=True)
    for size in sizes:
        path = os.path.join(folder, "icon-%d.png" % size)
        data = png(size, render(size))
        with open(path + ".tmp", "wb") as f:
            f.write(data)
        os.replace(path + ".tmp", path)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
