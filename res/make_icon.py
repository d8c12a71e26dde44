#!/usr/bin/env python3
"""Draws the Quarnel application icon and writes it as Quarnel.ico.

Nine images: 48, 32 and 16 pixels square, each in 16 colours (4 bits per
pixel), 256 colours (8 bits per pixel) and true colour (24 bits per pixel).
The artwork is a framed landscape: a blue sky, a yellow sun and a green
hill inside a dark frame, the picture a viewer shows. Standard library only,
so the icon can be made again anywhere: python3 make_icon.py

With --png FILE it writes the picture as a PNG with a transparent
background instead, the form a Linux desktop's menus take: 48 pixels
square, or --size N pixels. Sizes above 48 are drawn smooth, each pixel
the mean of 4 x 4 samples; up to 48 they are the same pixels as the icon's.
"""

import argparse
import os
import struct
import zlib

SIZES = (48, 32, 16)
DEPTHS = (4, 8, 24)
# Above the icon's largest size, hard edges would show as steps.
SMOOTH_ABOVE = 48
SAMPLES = 4

FRAME = (40, 44, 52)
SKY_TOP = (70, 130, 220)
SKY_BOTTOM = (160, 200, 245)
SUN = (250, 210, 40)
HILL = (60, 160, 70)
HILL_DARK = (30, 110, 45)


def pixel(size, x, y):
    """Colour of pixel (x, y), row 0 at the top, or None when transparent."""
    # Work on a 48-unit canvas so every size shows the same picture.
    u = (x + 0.5) * 48.0 / size
    v = (y + 0.5) * 48.0 / size
    inset = 2.0
    if u < inset or v < inset + 4 or u > 48 - inset or v > 48 - inset - 4:
        return None
    border = 3.0 if size >= 32 else 4.0
    if u < inset + border or u > 48 - inset - border or v < inset + 4 + border or v > 48 - inset - 4 - border:
        return FRAME
    hill_top = 30.0 + ((u - 30.0) / 14.0) ** 2 * 8.0 - 4.0
    if v > hill_top:
        return HILL_DARK if v > hill_top + 6 else HILL
    if (u - 16.0) ** 2 + (v - 17.0) ** 2 < 25.0:
        return SUN
    t = (v - 10.0) / 26.0
    t = min(max(t, 0.0), 1.0)
    return tuple(round(a + (b - a) * t) for a, b in zip(SKY_TOP, SKY_BOTTOM))


def vga_palette():
    return [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
            (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
            (255, 0, 255), (0, 255, 255), (255, 255, 255)]


def cube_palette():
    levels = (0, 51, 102, 153, 204, 255)
    colours = [(r, g, b) for r in levels for g in levels for b in levels]
    colours += [(i * 10 + 5, i * 10 + 5, i * 10 + 5) for i in range(26)]
    colours += [FRAME, SKY_TOP, SKY_BOTTOM, SUN, HILL, HILL_DARK]
    return colours[:256]


def nearest(palette, colour):
    return min(range(len(palette)), key=lambda i: sum((a - b) ** 2 for a, b in zip(palette[i], colour)))


def row_bytes(bits, width):
    return ((bits * width + 31) // 32) * 4


def image(size, depth):
    """One icon image: BITMAPINFOHEADER, palette, colour rows, mask rows."""
    palette = {4: vga_palette(), 8: cube_palette(), 24: None}[depth]
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, depth, 0, 0, 0, 0, 0, 0)
    colour_table = b''
    if palette is not None:
        padded = palette + [(0, 0, 0)] * ((1 << depth) - len(palette))
        colour_table = b''.join(struct.pack('BBBB', b, g, r, 0) for r, g, b in padded)
    colour_rows = b''
    mask_rows = b''
    for y in range(size - 1, -1, -1):  # bottom-up rows
        colours = [pixel(size, x, y) for x in range(size)]
        if depth == 24:
            row = b''.join(struct.pack('BBB', c[2], c[1], c[0]) if c else b'\0\0\0' for c in colours)
        else:
            indices = [nearest(palette, c) if c else 0 for c in colours]
            if depth == 8:
                row = bytes(indices)
            else:
                indices += [0] * (size % 2)
                row = bytes((indices[i] << 4) | indices[i + 1] for i in range(0, len(indices), 2))
        colour_rows += row.ljust(row_bytes(depth, size), b'\0')
        mask = 0
        for x, c in enumerate(colours):
            if c is None:
                mask |= 1 << (size - 1 - x)
        mask_rows += mask.to_bytes(size // 8, 'big').ljust(row_bytes(1, size), b'\0')
    return header + colour_table + colour_rows + mask_rows


def smooth_pixel(size, x, y):
    """Colour and opacity of pixel (x, y), 0..255, the mean of SAMPLES x SAMPLES samples."""
    fine = size * SAMPLES
    total = [0, 0, 0]
    covered = 0
    for sy in range(y * SAMPLES, (y + 1) * SAMPLES):
        for sx in range(x * SAMPLES, (x + 1) * SAMPLES):
            colour = pixel(fine, sx, sy)
            if colour is not None:
                total = [t + c for t, c in zip(total, colour)]
                covered += 1
    if covered == 0:
        return (0, 0, 0, 0)
    return tuple(round(t / covered) for t in total) + (round(255 * covered / SAMPLES ** 2),)


def rgba(size, x, y):
    if size > SMOOTH_ABOVE:
        return smooth_pixel(size, x, y)
    colour = pixel(size, x, y)
    return colour + (255,) if colour is not None else (0, 0, 0, 0)


def png(size):
    """The icon at one size as PNG bytes: 8-bit RGBA, rows top first."""
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
    rows = bytearray()
    for y in range(size):
        rows += b'\0'  # no filter
        for x in range(size):
            rows += bytes(rgba(size, x, y))
    header = struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(bytes(rows), 9))
            + chunk(b'IEND', b''))


def icon_file():
    """The .ico file's bytes: a directory of the nine images, then the images."""
    images = [(size, depth, image(size, depth)) for size in SIZES for depth in DEPTHS]
    directory = struct.pack('<HHH', 0, 1, len(images))
    offset = len(directory) + 16 * len(images)
    entries = b''
    for size, depth, data in images:
        colours = (1 << depth) if depth < 8 else 0
        entries += struct.pack('<BBBBHHII', size, size, colours, 0, 1, depth, len(data), offset)
        offset += len(data)
    return directory + entries + b''.join(data for _, _, data in images)


def main():
    parser = argparse.ArgumentParser(description='Draws the Quarnel icon: Quarnel.ico beside this script, '
                                     'or one PNG with --png.')
    parser.add_argument('--png', metavar='FILE', help='write one PNG image to FILE instead of the .ico')
    parser.add_argument('--size', type=int, help='the PNG image\'s width and height (default 48)')
    args = parser.parse_args()
    if args.size is not None and not args.png:
        parser.error('--size goes with --png')
    size = 48 if args.size is None else args.size
    if not 1 <= size <= 1024:
        parser.error('--size must be from 1 to 1024')
    if args.png:
        data, out = png(size), args.png
    else:
        data, out = icon_file(), os.path.join(os.path.dirname(os.path.abspath(__file__)), 'Quarnel.ico')
    with open(out, 'wb') as f:
        f.write(data)


if __name__ == '__main__':
    main()
