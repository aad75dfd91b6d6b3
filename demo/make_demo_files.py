#!/usr/bin/env python3
"""Writes the binary files of the demo add-on into demo/server/zephyr/1/files/.

The map, texture archive and player model follow the layouts of Half-Life's
formats (BSP version 30, WAD3, studio model version 10) and are filled with
procedural data from a fixed-seed generator, so every run writes the same
bytes. They are demo payloads, not playable content. The results are committed;
run this again only after changing it.
"""
import math
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
FILES = os.path.join(HERE, "server", "zephyr", "1", "files")


class Noise:
    """xorshift32: small, fast and the same on every Python version."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF or 1

    def next(self):
        x = self.state
        x ^= (x << 13) & 0xFFFFFFFF
        x ^= x >> 17
        x ^= (x << 5) & 0xFFFFFFFF
        self.state = x
        return x

    def below(self, n):
        return self.next() % n

    def unit(self):
        return self.next() / 4294967296.0


# ---------------------------------------------------------------- textures

def palette(rng, base, spread):
    """256 colours around a base colour, dark to light."""
    out = bytearray()
    for i in range(256):
        shade = 0.25 + 1.1 * i / 255.0
        for c in base:
            v = int(c * shade + (rng.unit() - 0.5) * spread)
            out.append(max(0, min(255, v)))
    return bytes(out)


def pattern(kind, size, rng):
    """Palette indices of one texture, row by row."""
    px = bytearray()
    for y in range(size):
        for x in range(size):
            n = rng.below(40)
            if kind == "planks":
                v = 120 + int(40 * math.sin(x * 0.35 + math.sin(y * 0.05) * 3)) + n
                if y % 32 in (0, 1):
                    v = 30 + n // 2
            elif kind == "bricks":
                row = y // 16
                off = 16 if row % 2 else 0
                mortar = y % 16 == 0 or (x + off) % 32 == 0
                v = 200 + n // 2 if mortar else 90 + n
            elif kind == "water":
                v = 110 + int(50 * math.sin(x * 0.2 + y * 0.1) * math.cos(y * 0.15)) + n // 2
            elif kind == "metal":
                v = 140 + (x * 7 + y * 3) % 23 + n // 3
                if x % 64 in (4, 59) and y % 16 == 8:
                    v = 240
            elif kind == "crate":
                edge = x < 8 or y < 8 or x >= size - 8 or y >= size - 8 or abs(x - y) < 4
                v = 60 + n if edge else 150 + int(20 * math.sin(y * 0.5)) + n // 2
            else:  # sand, rope, sky: soft noise
                v = 128 + int(60 * math.sin(x * 0.05 + rng.unit()) * math.sin(y * 0.07)) + n
            px.append(max(0, min(255, v)))
    return px


def shrink(px, size):
    """Next mip level: every second pixel of every second row."""
    return bytearray(px[y * size + x] for y in range(0, size, 2) for x in range(0, size, 2))


def miptex(name, kind, size, base, rng):
    levels = [pattern(kind, size, rng)]
    for i in range(3):
        levels.append(shrink(levels[-1], size >> i))
    header_size = 40
    offsets, pos = [], header_size
    for lv in levels:
        offsets.append(pos)
        pos += len(lv)
    data = struct.pack("<16sII4I", name.encode(), size, size, *offsets)
    data += b"".join(levels)
    data += struct.pack("<H", 256) + palette(rng, base, 18) + b"\0\0"
    return data


def make_wad():
    rng = Noise(0x5A3F11)
    textures = [
        ("zp_planks", "planks", 128, (150, 105, 60)),
        ("zp_planks_wet", "planks", 128, (110, 80, 50)),
        ("zp_bricks", "bricks", 128, (160, 70, 50)),
        ("!zp_water", "water", 128, (30, 90, 120)),
        ("zp_sand", "sand", 128, (200, 180, 130)),
        ("zp_rope", "rope", 64, (170, 150, 100)),
        ("zp_metal", "metal", 128, (110, 115, 120)),
        ("zp_metal_rust", "metal", 128, (140, 80, 40)),
        ("zp_crate", "crate", 128, (150, 120, 70)),
        ("sky_zp_up", "sky", 128, (90, 140, 210)),
        ("{zp_net", "rope", 64, (60, 60, 50)),
    ]
    body, entries, pos = bytearray(), [], 12
    for name, kind, size, base in textures:
        tex = miptex(name, kind, size, base, rng)
        entries.append(struct.pack("<iiibbh16s", pos, len(tex), len(tex), 0x43, 0, 0, name.encode()))
        body += tex
        pos += len(tex)
    return struct.pack("<4sii", b"WAD3", len(textures), pos) + bytes(body) + b"".join(entries)


# --------------------------------------------------------------------- map

def harbor_height(x, y, revision):
    h = 48 * math.sin(x / 300.0) + 32 * math.cos(y / 220.0)
    if revision >= 2:  # the rebuilt map has a deeper channel by the pier
        h -= 40 * math.exp(-((x - 512) ** 2) / 90000.0)
    return round(h, 2)


def make_bsp(revision):
    rng = Noise(0xB5B00 + revision)
    lights = 6 if revision == 1 else 14
    ents = ['{\n"classname" "worldspawn"\n"wad" "\\half-life\\zp\\zephyr.wad"\n'
            '"message" "Zephyr Harbor"\n"skyname" "zp_harbor"\n"mapversion" "220"\n}\n']
    for i in range(8):
        ents.append('{\n"classname" "info_player_deathmatch"\n"origin" "%d %d 64"\n"angles" "0 %d 0"\n}\n'
                    % (-896 + 256 * i, -512 + 128 * (i % 3), 45 * i))
    for i in range(lights):
        ents.append('{\n"classname" "light"\n"origin" "%d %d 192"\n"_light" "255 %d 180 %d"\n}\n'
                    % (-1024 + 160 * i, 96 * (i % 4), 200 + 5 * (i % 8), 250 + 25 * revision))
    entities = "".join(ents).encode() + b"\0"

    grid = 48
    verts = bytearray()
    for gy in range(grid):
        for gx in range(grid):
            x, y = -1536 + 64 * gx, -1536 + 64 * gy
            verts += struct.pack("<3f", x, y, harbor_height(x, y, revision))
    planes = bytearray()
    for i in range(900):
        a = i * 0.07
        planes += struct.pack("<4fi", math.cos(a) * 0.6, math.sin(a) * 0.6, 0.8, 16.0 * (i % 64), i % 6)
    textures = struct.pack("<i", 4) + struct.pack("<4i", 20, 60, 100, 140)
    for name in ("zp_planks", "zp_bricks", "!zp_water", "zp_sand"):
        textures += struct.pack("<16sII4I", name.encode(), 128, 128, 0, 0, 0, 0)
    edges = b"".join(struct.pack("<HH", i, (i + 1) % (grid * grid)) for i in range(grid * grid))
    surfedges = b"".join(struct.pack("<i", i if i % 2 else -i) for i in range(grid * grid))
    faces = b"".join(struct.pack("<HHiHH4Bi", i % 900, 0, 4 * i, 4, i % 4, 0, 255, 255, 255, 300 * i)
                     for i in range(1200))
    texinfo = b"".join(struct.pack("<8fii", 1, 0, 0, 0, 0, 1, 0, 0, i % 4, 0) for i in range(64))
    nodes = b"".join(struct.pack("<i2h6h2H", i % 900, i + 1, -(i + 2), -64, -64, -64, 64, 64, 64, i, 2)
                     for i in range(700))
    leaves = b"".join(struct.pack("<ii6h2H4B", -1, i * 8, -64, -64, -64, 64, 64, 64, i, 2, 0, 0, 0, 0)
                      for i in range(700))
    clipnodes = b"".join(struct.pack("<i2h", i % 900, i + 1, -1) for i in range(1500))
    marksurfaces = b"".join(struct.pack("<H", i % 1200) for i in range(1400))
    visibility = bytes(rng.below(256) if rng.below(3) else 0 for _ in range(6000))
    lighting = bytearray()
    for i in range(30000):  # RGB samples: warm lamps over cold water
        glow = 0.5 + 0.5 * math.sin(i / (40.0 if revision == 1 else 25.0))
        lighting += bytes((int(60 + 150 * glow) + rng.below(12), int(60 + 110 * glow), int(90 + 40 * glow)))
    models = struct.pack("<9f4i3i", -1600, -1600, -200, 1600, 1600, 400, 0, 0, 0, 0, 0, 0, 0, 700, 0, 1200)

    lumps = [entities, bytes(planes), textures, bytes(verts), visibility, nodes, texinfo, faces,
             bytes(lighting), clipnodes, leaves, marksurfaces, edges, surfedges, models]
    pos, table, body = 4 + 8 * len(lumps), b"", b""
    for lump in lumps:
        lump += b"\0" * (-len(lump) % 4)
        table += struct.pack("<ii", pos, len(lump))
        body += lump
        pos += len(lump)
    return struct.pack("<i", 30) + table + body


# ------------------------------------------------------------------- model

def make_mdl():
    rng = Noise(0x3D1)
    bone_names = ["Bip01", "Bip01 Pelvis", "Bip01 Spine", "Bip01 Neck", "Bip01 Head",
                  "Bip01 L Arm", "Bip01 L Forearm", "Bip01 R Arm", "Bip01 R Forearm",
                  "Bip01 L Thigh", "Bip01 L Calf", "Bip01 R Thigh", "Bip01 R Calf"]
    bones = b"".join(struct.pack("<32sii6i6f6f", n.encode(), i - 1, 0, *([-1] * 6),
                                 *([0.0, 0.0, 4.0 * i, 0.0, 0.0, 0.0]), *([0.05] * 3 + [0.001] * 3))
                     for i, n in enumerate(bone_names))
    skin_w, skin_h = 256, 256
    skin = bytearray()
    for y in range(skin_h):
        for x in range(skin_w):
            cloth = 90 + int(30 * math.sin(x * 0.3) * math.sin(y * 0.2))
            skin.append(max(0, min(255, (200 if y < 48 else cloth) + rng.below(20))))
    skin += palette(rng, (70, 110, 150), 14)
    verts = b"".join(struct.pack("<3f", 12 * math.cos(i * 0.05), 12 * math.sin(i * 0.05), i * 0.036)
                     for i in range(2000))
    normals = b"".join(struct.pack("<3f", math.cos(i * 0.05), math.sin(i * 0.05), 0.0) for i in range(2000))
    vertbones = bytes(min(12, i // 160) for i in range(2000))
    tris = b"".join(struct.pack("<4h", i % 2000, i % 2000, i % 256, (i * 3) % 256) for i in range(6000))
    anim = bytearray()
    for frame in range(240):  # idle, run and shoot cycles, 80 frames each
        for bone in range(len(bone_names)):
            for axis in range(6):
                anim += struct.pack("<h", int(800 * math.sin(frame * 0.13 + bone * 0.7 + axis)))
    texture = struct.pack("<64siiii", b"zephyr_body.bmp", 0, skin_w, skin_h, 0)

    header_size = 244
    parts = [bones, texture, bytes(skin), verts, normals, vertbones, tris, bytes(anim)]
    offsets, pos = [], header_size
    for p in parts:
        offsets.append(pos)
        pos += len(p)
    length = pos
    bone_ofs, tex_ofs, skin_ofs = offsets[0], offsets[1], offsets[2]
    header = struct.pack("<4si64si3f3f3f3f3f", b"IDST", 10, b"player/zephyr/zephyr.mdl", length,
                         0, 0, 64, -16, -16, 0, 16, 16, 72, 0, 0, 0, 0, 0, 0)
    header += struct.pack("<i", 0)  # flags
    counts = [len(bone_names), bone_ofs, 0, 0, 0, 0, 3, offsets[7], 1, 0, 1, tex_ofs, skin_ofs,
              1, 1, 0, 1, offsets[3], 0, 0, 0, 0, 0, 0, 0, 0]
    header += struct.pack("<%di" % len(counts), *counts)
    header += b"\0" * (header_size - len(header))
    return header + b"".join(parts)


def main():
    outputs = {
        os.path.join("1.1", "maps", "zp_harbor.bsp"): make_bsp(1),
        os.path.join("1.2", "maps", "zp_harbor.bsp"): make_bsp(2),
        os.path.join("1.1", "zephyr.wad"): make_wad(),
        os.path.join("1.1", "models", "player", "zephyr", "zephyr.mdl"): make_mdl(),
    }
    for rel, data in outputs.items():
        path = os.path.join(FILES, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        print("%7d  %s" % (len(data), os.path.relpath(path, HERE)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
