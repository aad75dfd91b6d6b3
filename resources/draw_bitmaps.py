#!/usr/bin/env python3
"""Draws the bitmaps compiled into the patcher.

    zephyrlogo.bmp  171 x 332, 24 bits per pixel: the main window's logo
    wiztest.bmp     116 x 260, 16 colours: the wizard's first side picture
    wiztest2.bmp    116 x 260, 16 colours: the wizard's second side picture

Standard library only; the output is the same on every run. Run it from any
folder: the files are written next to this script.
"""

import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

# --------------------------------------------------------------------------
# BMP writers (uncompressed, bottom-up rows padded to 4 bytes)

PIXELS_PER_METRE = 2835  # 72 dpi


def _headers(width, height, bits, palette_entries, image_size):
    offset = 14 + 40 + 4 * palette_entries
    file_header = struct.pack("<2sIHHI", b"BM", offset + image_size, 0, 0, offset)
    info_header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, image_size,
                              PIXELS_PER_METRE, PIXELS_PER_METRE, palette_entries, 0)
    return file_header + info_header


def write_bmp24(path, width, height, rgb):
    """rgb: list of rows (top first) of (r, g, b) tuples."""
    stride = (width * 3 + 3) & ~3
    body = bytearray()
    for row in reversed(rgb):
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        line += b"\0" * (stride - len(line))
        body += line
    with open(path, "wb") as f:
        f.write(_headers(width, height, 24, 0, len(body)) + body)


def write_bmp4(path, width, height, palette, indices):
    """palette: 16 (r, g, b) tuples; indices: rows (top first) of numbers 0..15."""
    assert len(palette) == 16
    stride = ((width + 1) // 2 + 3) & ~3
    body = bytearray()
    for row in reversed(indices):
        line = bytearray()
        for x in range(0, width, 2):
            hi = row[x]
            lo = row[x + 1] if x + 1 < width else 0
            line.append((hi << 4) | lo)
        line += b"\0" * (stride - len(line))
        body += line
    pal = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    with open(path, "wb") as f:
        f.write(_headers(width, height, 4, 16, len(body)) + pal + body)


# --------------------------------------------------------------------------
# A 5 x 7 pixel font for the few letters we need

FONT = {
    "Z": ["11111", "00001", "00010", "00100", "01000", "10000", "11111"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "P": ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    "H": ["10001", "10001", "10001", "11111", "10001", "10001", "10001"],
    "Y": ["10001", "10001", "01010", "00100", "00100", "00100", "00100"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "C": ["01111", "10000", "10000", "10000", "10000", "10000", "01111"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    " ": ["00000"] * 7,
}


def text_cells(text, scale, gap):
    """The set of (x, y) pixels of `text` drawn at the origin, and its width."""
    cells = set()
    x0 = 0
    for ch in text:
        glyph = FONT[ch]
        for gy, line in enumerate(glyph):
            for gx, bit in enumerate(line):
                if bit == "1":
                    for dy in range(scale):
                        for dx in range(scale):
                            cells.add((x0 + gx * scale + dx, gy * scale + dy))
        x0 += 5 * scale + gap
    return cells, x0 - gap


# --------------------------------------------------------------------------
# Small helpers

def mix(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def smoothstep(e0, e1, x):
    t = max(0.0, min(1.0, (x - e0) / (e1 - e0)))
    return t * t * (3 - 2 * t)


def point_in_polygon(px, py, poly):
    inside = False
    n = len(poly)
    for i in range(n):
        x1, y1 = poly[i]
        x2, y2 = poly[(i + 1) % n]
        if (y1 > py) != (y2 > py):
            if px < x1 + (py - y1) * (x2 - x1) / (y2 - y1):
                inside = not inside
    return inside


def box_blur(mask, width, height, radius, passes):
    for _ in range(passes):
        out = [[0.0] * width for _ in range(height)]
        for y in range(height):
            row = mask[y]
            acc = sum(row[0:radius + 1])
            count = radius + 1
            for x in range(width):
                out[y][x] = acc / count
                if x + radius + 1 < width:
                    acc += row[x + radius + 1]
                    count += 1
                if x - radius >= 0:
                    acc -= row[x - radius]
                    count -= 1
        mask = out
        out = [[0.0] * width for _ in range(height)]
        for x in range(width):
            acc = sum(mask[y][x] for y in range(0, radius + 1))
            count = radius + 1
            for y in range(height):
                out[y][x] = acc / count
                if y + radius + 1 < height:
                    acc += mask[y + radius + 1][x]
                    count += 1
                if y - radius >= 0:
                    acc -= mask[y - radius][x]
                    count -= 1
        mask = out
    return mask


# --------------------------------------------------------------------------
# The logo: a "Z" whose bars trail off into gusts of wind, over a night sky

LOGO_W, LOGO_H = 171, 332

# The letter, clockwise: top bar, diagonal, bottom bar.
Z_POLY = [(44, 58), (132, 58), (132, 76), (66, 160), (130, 160), (130, 178),
          (40, 178), (40, 160), (106, 76), (44, 76)]


def gust(px, py, y0, x_start, x_end, amplitude, phase, width, to_left):
    """Coverage (0..1) of a tapering, gently waving streak between x_start and x_end."""
    if not (x_start <= px <= x_end):
        return 0.0
    span = x_end - x_start
    # t runs from the end attached to the letter (0) to the free tip (1).
    t = (x_end - px) / span if to_left else (px - x_start) / span
    centre = y0 + amplitude * math.sin(t * math.pi * 1.2 + phase) * t
    half = 0.5 * width * (1.0 - t) ** 0.7 + 0.2
    return 1.0 if abs(py - centre) <= half else 0.0


GUSTS = [
    # y, x from, x to, amplitude, phase, width, trails to the left
    (61, 2, 50, 6.0, 0.0, 5.0, True),
    (68, 8, 50, 7.0, 1.0, 6.0, True),
    (74, 20, 50, 5.0, 2.0, 3.5, True),
    (163, 124, 170, 6.0, 0.5, 4.0, False),
    (170, 124, 166, 7.0, 1.5, 6.0, False),
    (176, 124, 152, 5.0, 2.5, 3.0, False),
]

LETTER_TOP = (190, 245, 255)
LETTER_BOTTOM = (40, 150, 230)
SKY_TOP = (16, 24, 52)
SKY_BOTTOM = (3, 5, 12)
GLOW = (30, 110, 170)


# Faint wind lines in the background: (y, amplitude, wavelength, phase, x from, x to).
WIND_LINES = [
    (24, 4.0, 60.0, 0.3, 30, 160),
    (34, 3.0, 50.0, 2.0, 60, 168),
    (290, 5.0, 70.0, 1.0, 6, 150),
    (302, 4.0, 55.0, 2.6, 20, 165),
    (313, 3.0, 45.0, 4.0, 50, 140),
]


def wind_line_intensity(px, py):
    best = 0.0
    for y0, amplitude, wavelength, phase, x0, x1 in WIND_LINES:
        if not (x0 <= px <= x1):
            continue
        centre = y0 + amplitude * math.sin(2 * math.pi * px / wavelength + phase)
        d = abs(py - centre)
        if d < 1.5:
            ends = min(px - x0, x1 - px) / 25.0  # fade in and out
            best = max(best, (1.5 - d) / 1.5 * min(1.0, ends))
    return best


def logo_shape_coverage(px, py):
    """Coverage of the Z and its gusts at pixel (px, py), 4 x 4 samples."""
    hits = 0
    for sy in range(4):
        for sx in range(4):
            x = px + (sx + 0.5) / 4
            y = py + (sy + 0.5) / 4
            if point_in_polygon(x, y, Z_POLY) or any(gust(x, y, *g) for g in GUSTS):
                hits += 1
    return hits / 16.0


def draw_logo():
    w, h = LOGO_W, LOGO_H
    coverage = [[0.0] * w for _ in range(h)]
    for y in range(40, 200):
        for x in range(w):
            coverage[y][x] = logo_shape_coverage(x, y)
    glow = box_blur(coverage, w, h, 6, 3)

    title, title_w = text_cells("ZEPHYR", 4, 4)
    title_x, title_y = (w - title_w) // 2, 222
    sub, sub_w = text_cells("AUTO PATCHER", 1, 2)
    sub_x, sub_y = (w - sub_w) // 2, 266
    title_mask = [[0.0] * w for _ in range(h)]
    for cx, cy in title:
        title_mask[title_y + cy][title_x + cx] = 1.0
    title_glow = box_blur(title_mask, w, h, 3, 2)

    # A few faint stars, placed by a fixed sequence so the picture never changes.
    stars = {}
    seed = 12345
    for _ in range(70):
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        sx = seed % w
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        sy = seed % h
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        stars[(sx, sy)] = 0.25 + (seed % 100) / 200.0

    rows = []
    for y in range(h):
        row = []
        sky = mix(SKY_TOP, SKY_BOTTOM, y / (h - 1))
        for x in range(w):
            c = sky
            if (x, y) in stars:
                c = mix(c, (200, 220, 255), stars[(x, y)])
            c = mix(c, (70, 130, 190), wind_line_intensity(x + 0.5, y + 0.5) * 0.6)
            c = mix(c, GLOW, glow[y][x] * 1.6)
            c = mix(c, (60, 160, 220), title_glow[y][x] * 0.9)
            a = coverage[y][x]
            if a > 0:
                letter = mix(LETTER_TOP, LETTER_BOTTOM, smoothstep(50, 190, y))
                c = mix(c, letter, a)
            if title_mask[y][x]:
                c = mix((235, 250, 255), (150, 215, 250), (y - title_y) / 28.0)
            row.append(c)
        rows.append(row)

    for cx, cy in sub:
        rows[sub_y + cy][sub_x + cx] = (150, 180, 205)
    # Thin rules above and below the title, fading at their ends.
    for ry in (212, 258):
        for x in range(20, w - 20):
            fade = 1.0 - abs(x - w / 2) / (w / 2 - 20)
            rows[ry][x] = mix(rows[ry][x], (70, 160, 220), fade)

    return [[tuple(int(round(v)) for v in c) for c in row] for row in rows]


# --------------------------------------------------------------------------
# The wizard side pictures: 16-colour art

SIDE_W, SIDE_H = 116, 260

# One palette for both pictures.
PALETTE = [
    (0, 0, 0),         # 0 black
    (12, 20, 48),      # 1 night blue
    (22, 40, 86),      # 2 deep blue
    (36, 70, 130),     # 3 blue
    (60, 110, 175),    # 4 light blue
    (120, 180, 225),   # 5 pale blue
    (230, 240, 250),   # 6 near white
    (250, 220, 120),   # 7 moon yellow
    (30, 60, 40),      # 8 dark green
    (50, 100, 60),     # 9 green
    (90, 150, 80),     # 10 light green
    (70, 60, 80),      # 11 slate
    (110, 100, 120),   # 12 grey
    (200, 140, 60),    # 13 folder amber
    (240, 185, 90),    # 14 folder light
    (255, 255, 255),   # 15 white
]

# 4 x 4 ordered dithering, for gradients with few colours.
BAYER = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]


def dither(x, y, value, steps):
    """Picks one of `steps` (a list of indices) for a value in 0..1."""
    pos = value * (len(steps) - 1)
    base = int(pos)
    frac = pos - base
    if base >= len(steps) - 1:
        return steps[-1]
    return steps[base + 1] if frac > (BAYER[y % 4][x % 4] + 0.5) / 16 else steps[base]


def draw_wiztest():
    """Night hills under a moon, with wind curling across the sky."""
    w, h = SIDE_W, SIDE_H
    img = [[0] * w for _ in range(h)]
    for y in range(h):
        for x in range(w):
            img[y][x] = dither(x, y, y / 190.0, [1, 2, 3, 4])
    # Moon with a soft halo.
    mx, my = 80, 48
    for y in range(h):
        for x in range(w):
            d = math.hypot(x - mx, y - my)
            if d < 14:
                img[y][x] = 7
            elif d < 20 and dither(x, y, (20 - d) / 6, [0, 1]) == 1:
                img[y][x] = 5
    # Stars.
    for sx, sy in [(12, 20), (30, 60), (50, 14), (100, 90), (20, 110), (64, 96), (98, 14), (40, 140)]:
        img[sy][sx] = 6
    # Wind curls: waving lines with a small spiral at their end.
    for base, length, phase in [(120, 80, 0.0), (150, 60, 1.7), (170, 90, 3.1)]:
        for x in range(8, 8 + length):
            y = int(round(base + 4 * math.sin(x / 11.0 + phase)))
            img[y][x] = 6
        cx, cy = 8 + length, int(round(base + 4 * math.sin((8 + length) / 11.0 + phase))) - 5
        for i in range(60):
            a = i / 60 * 2 * math.pi * 0.9 + math.pi / 2
            r = 5 * (1 - i / 80)
            img[int(round(cy + r * math.sin(a)))][int(round(cx - r * math.cos(a)))] = 6
    # Two ranges of hills.
    for x in range(w):
        far = int(200 + 14 * math.sin(x / 17.0) + 6 * math.sin(x / 5.3 + 1))
        near = int(222 + 12 * math.sin(x / 23.0 + 2) + 4 * math.sin(x / 7.1))
        for y in range(far, h):
            img[y][x] = 8
        for y in range(near, h):
            img[y][x] = dither(x, y, (y - near) / 40.0, [9, 8])
    return img


def draw_wiztest2():
    """Mod folders receiving an update: three folders and a downward arrow."""
    w, h = SIDE_W, SIDE_H
    img = [[0] * w for _ in range(h)]
    for y in range(h):
        for x in range(w):
            img[y][x] = dither(x, y, 1 - y / (h - 1.0), [1, 2, 3])

    def rect(x0, y0, x1, y1, colour):
        for y in range(max(0, y0), min(h, y1)):
            for x in range(max(0, x0), min(w, x1)):
                img[y][x] = colour

    def folder(x0, y0, fw, fh):
        rect(x0 + 2, y0 + 2, x0 + fw + 2, y0 + fh + 2, 0)            # shadow
        rect(x0, y0 - 6, x0 + fw // 3, y0, 13)                       # tab
        rect(x0, y0, x0 + fw, y0 + fh, 13)                           # back
        rect(x0 + 4, y0 + 6, x0 + fw - 4, y0 + 9, 6)                 # paper sticking out
        rect(x0, y0 + 10, x0 + fw, y0 + fh, 14)                      # front
        rect(x0, y0 + 10, x0 + fw, y0 + 11, 15)                      # highlight

    # Arrow coming down from a cloud.
    for y in range(18, 50):
        for x in range(20, 96):
            if (math.hypot(x - 42, y - 38) < 12 or math.hypot(x - 60, y - 30) < 15
                    or math.hypot(x - 76, y - 38) < 11 or (30 <= x <= 86 and 38 <= y < 50)):
                img[y][x] = 6 if y < 44 else 5
    rect(52, 54, 64, 96, 10)
    for i in range(14):
        rect(58 - 14 + i, 96 + i, 58 + 14 - i, 97 + i, 10)
    rect(56, 54, 58, 96, 9)

    folder(20, 128, 76, 30)
    folder(20, 172, 76, 30)
    folder(20, 216, 76, 30)
    # A check mark on the top folder.
    for i in range(8):
        rect(70 + i, 144 + i // 2, 72 + i, 146 + i // 2, 9)
    for i in range(14):
        rect(77 + i, 147 - i, 79 + i, 149 - i, 9)
    return img


def main():
    write_bmp24(os.path.join(HERE, "zephyrlogo.bmp"), LOGO_W, LOGO_H, draw_logo())
    write_bmp4(os.path.join(HERE, "wiztest.bmp"), SIDE_W, SIDE_H, PALETTE, draw_wiztest())
    write_bmp4(os.path.join(HERE, "wiztest2.bmp"), SIDE_W, SIDE_H, PALETTE, draw_wiztest2())


if __name__ == "__main__":
    main()
