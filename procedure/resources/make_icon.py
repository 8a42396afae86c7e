#!/usr/bin/env python3
"""Writes the application icon: a spectrum (a peak on a falling background)
in amber on a charcoal tile, as 16x16 and 32x32 images of 32 bits per pixel.

The drawing is plain arithmetic, so every run writes the same bytes.
Usage: make_icon.py OUTPUT.ico
"""
import math
import struct
import sys

SIZES = (16, 32)
SAMPLES = 4  # per pixel and axis, for smooth edges

TILE = (0x2B, 0x33, 0x3B)  # charcoal
SPECTRUM = (0xF2, 0xB1, 0x34)  # amber
AXIS = (0xD8, 0xDE, 0xE4)  # light grey


def inside_tile(x, y):
    """Whether (x, y) in the unit square lies on the rounded tile."""
    margin, radius = 0.03, 0.2
    lo, hi = margin + radius, 1.0 - margin - radius
    dx = max(lo - x, 0.0, x - hi)
    dy = max(lo - y, 0.0, y - hi)
    return dx * dx + dy * dy <= radius * radius


def spectrum_height(x):
    """The spectrum's height over the axis at x, as a part of the tile."""
    background = 0.42 * math.exp(-3.2 * (x - 0.14))
    peak = 0.5 * math.exp(-(((x - 0.62) / 0.06) ** 2))
    return background + peak


def colour_at(x, y):
    """The colour at (x, y) (y grows downwards), or None outside the tile."""
    if not inside_tile(x, y):
        return None
    left, right, axis = 0.16, 0.86, 0.84
    if left <= x <= right and axis - spectrum_height(x) * 0.8 <= y <= axis:
        return SPECTRUM
    if left - 0.04 <= x <= right + 0.02 and axis <= y <= axis + 0.05:
        return AXIS
    return TILE


def render(size):
    """Rows of (b, g, r, a) pixels, top row first."""
    rows = []
    for row in range(size):
        pixels = []
        for column in range(size):
            sums, covered = [0, 0, 0], 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = (column + (sx + 0.5) / SAMPLES) / size
                    y = (row + (sy + 0.5) / SAMPLES) / size
                    colour = colour_at(x, y)
                    if colour is None:
                        continue
                    covered += 1
                    for i in range(3):
                        sums[i] += colour[i]
            if covered == 0:
                pixels.append((0, 0, 0, 0))
                continue
            r, g, b = (round(s / covered) for s in sums)
            alpha = round(255 * covered / (SAMPLES * SAMPLES))
            pixels.append((b, g, r, alpha))
        rows.append(pixels)
    return rows


def bitmap(size):
    """One icon image: header, colour pixels and transparency mask, each
    stored bottom row first."""
    rows = render(size)
    mask_stride = ((size + 31) // 32) * 4
    colour = b"".join(bytes(c for pixel in row for c in pixel) for row in reversed(rows))
    mask = b""
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for column, pixel in enumerate(row):
            if pixel[3] == 0:
                bits[column // 8] |= 0x80 >> (column % 8)
        mask += bytes(bits)
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, len(colour) + len(mask), 0, 0, 0, 0)
    return header + colour + mask


def icon():
    images = [bitmap(size) for size in SIZES]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip(SIZES, images):
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    return out + b"".join(images)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_icon.py OUTPUT.ico")
    with open(sys.argv[1], "wb") as f:
        f.write(icon())


if __name__ == "__main__":
    main()
