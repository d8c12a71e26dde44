#!/usr/bin/env python3
"""Writes sample PSD files of Quarnel's own artwork: every colour mode the
viewer shows, at 8 and 16 bits, raw and run-length compressed.

usage: make-samples.py FOLDER
"""
import math
import os
import struct
import sys

WIDTH, HEIGHT = 192, 144


def artwork(x, y):
    """A sunset over hills: red, green, blue and a coverage value, 0..1."""
    u, v = x / (WIDTH - 1), y / (HEIGHT - 1)
    sky = (1.0 - 0.6 * v, 0.45 + 0.35 * v, 0.9 - 0.5 * v)
    sun = math.hypot(u - 0.7, v - 0.35)
    if sun < 0.14:
        sky = (1.0, 0.85 - sun, 0.2)
    hill = 0.72 + 0.08 * math.sin(u * 9.0) + 0.05 * math.cos(u * 23.0)
    if v > hill:
        shade = 0.35 + 0.3 * (1.0 - v)
        sky = (0.1 * shade, 0.55 * shade + 0.2, 0.15 * shade)
    stripe = 1.0 if (x // 12 + y // 12) % 2 == 0 or v < 0.6 else 0.7
    return (sky[0], sky[1], sky[2], stripe)


ART = [[artwork(x, y) for x in range(WIDTH)] for y in range(HEIGHT)]


def quantise(value, depth):
    top = (1 << depth) - 1
    return max(0, min(top, int(round(value * top))))


def rgb_to_lab(r, g, b):
    def linear(c):
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = linear(r), linear(g), linear(b)
    x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047
    y = 0.2126 * r + 0.7152 * g + 0.0722 * b
    z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883

    def f(t):
        return t ** (1 / 3) if t > 0.008856 else 7.787 * t + 16 / 116
    return 116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))


def channels_for(mode, depth):
    """Planar samples of every channel, each a list of rows of values."""
    top = (1 << depth) - 1
    planes = {}
    for y in range(HEIGHT):
        for x in range(WIDTH):
            r, g, b, a = ART[y][x]
            gray = 0.299 * r + 0.587 * g + 0.114 * b
            if mode in ("gray", "duotone"):
                values = [gray]
            elif mode == "gray+alpha":
                values = [gray, a]
            elif mode == "indexed":
                values = [None]
            elif mode == "rgb":
                values = [r, g, b]
            elif mode == "rgb+alpha":
                values = [r, g, b, a]
            elif mode in ("cmyk", "multichannel"):
                k = 1.0 - max(r, g, b)
                c, m, ye = ((1 - r - k) / (1 - k), (1 - g - k) / (1 - k), (1 - b - k) / (1 - k)) if k < 1 else (0, 0, 0)
                # Stored inverted: 0 is full ink.
                values = [1 - c, 1 - m, 1 - ye, 1 - k] if mode == "cmyk" else [1 - c, 1 - m, 1 - ye]
            elif mode == "lab":
                L, A, B = rgb_to_lab(r, g, b)
                values = [L / 100.0, (A + 128) / 255.0, (B + 128) / 255.0]
            for index, value in enumerate(values):
                if value is None:
                    sample = indexed_colour(r, g, b)
                else:
                    sample = quantise(value, depth)
                if index not in planes:
                    planes[index] = [[] for _ in range(HEIGHT)]
                planes[index][y].append(min(sample, top))
    return [planes[i] for i in sorted(planes)]


def indexed_colour(r, g, b):
    """Index into a 6 x 6 x 6 colour cube."""
    return int(round(r * 5)) * 36 + int(round(g * 5)) * 6 + int(round(b * 5))


def palette():
    reds, greens, blues = [], [], []
    for i in range(256):
        if i < 216:
            reds.append(i // 36 * 51)
            greens.append(i // 6 % 6 * 51)
            blues.append(i % 6 * 51)
        else:
            reds.append(0)
            greens.append(0)
            blues.append(0)
    return bytes(reds + greens + blues)


def row_bytes(row, depth):
    if depth == 16:
        return b"".join(struct.pack(">H", v) for v in row)
    return bytes(row)


def packbits(data):
    out = bytearray()
    i = 0
    while i < len(data):
        run = 1
        while i + run < len(data) and run < 128 and data[i + run] == data[i]:
            run += 1
        if run >= 3:
            out += bytes([257 - run, data[i]])
            i += run
            continue
        start = i
        while i < len(data) and i - start < 128:
            if i + 2 < len(data) and data[i] == data[i + 1] == data[i + 2]:
                break
            i += 1
        out += bytes([i - start - 1]) + data[start:i]
    return bytes(out)


def resource(ident, data):
    block = b"8BIM" + struct.pack(">H", ident) + b"\x00\x00" + struct.pack(">I", len(data)) + data
    return block + (b"\x00" if len(data) % 2 else b"")


MODES = {"gray": 1, "gray+alpha": 1, "duotone": 8, "indexed": 2, "rgb": 3, "rgb+alpha": 3, "cmyk": 4,
         "multichannel": 7, "lab": 9}


def write_psd(path, mode, depth, compressed):
    planes = channels_for(mode, depth)
    colour_data = b""
    resources = resource(1005, struct.pack(">HIHHIH", 72, 0x10000, 1, 72, 0x10000, 1))
    if mode == "indexed":
        colour_data = palette()
        resources += resource(1046, struct.pack(">H", 216))
    elif mode == "duotone":
        colour_data = bytes(16)  # the inks of a duotone; the viewer shows the gray channel
    header = b"8BPS" + struct.pack(">H6xHIIHH", 1, len(planes), HEIGHT, WIDTH, depth, MODES[mode])
    body = header + struct.pack(">I", len(colour_data)) + colour_data
    body += struct.pack(">I", len(resources)) + resources + struct.pack(">I", 0)
    rows = [row_bytes(row, depth) for plane in planes for row in plane]
    if compressed:
        packed = [packbits(row) for row in rows]
        body += struct.pack(">H", 1) + b"".join(struct.pack(">H", len(p)) for p in packed) + b"".join(packed)
    else:
        body += struct.pack(">H", 0) + b"".join(rows)
    with open(path + ".tmp", "wb") as out:
        out.write(body)
    os.replace(path + ".tmp", path)


def main():
    if len(sys.argv) != 2 or sys.argv[1] in ("-h", "--help"):
        print(__doc__.strip())
        return 0 if len(sys.argv) == 2 else 2
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for mode in MODES:
        for depth in (8, 16):
            if mode == "indexed" and depth == 16:
                continue  # indexed pictures have 8 bits a sample only
            for compressed in (False, True):
                name = "%s-%dbit-%s.psd" % (mode.replace("+", "-"), depth, "rle" if compressed else "raw")
                write_psd(os.path.join(folder, name), mode, depth, compressed)
    return 0


if __name__ == "__main__":
    sys.exit(main())
