#!/usr/bin/env python3
"""Makes a demo Half-Life folder for the patcher to update.

    demo/prepare_game.py <folder>

<folder> becomes a Half-Life folder with a few mod folders. Zephyr 1.0 is
installed in "zp" (its files as the patcher stores them: text with CR LF line
ends) with current.cfg holding 1, so the demo server's versions 1.1 and 1.2
are newer. "cstrike" holds Zephyr 1.1; "dod" and "tfc" hold no Zephyr at all.
An existing folder is left alone; remove it first to start over.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
RELEASE_1_0 = os.path.join(HERE, "server", "zephyr", "1", "files", "1.0")


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def prepare(half_life):
    write(os.path.join(half_life, "valve", "liblist.gam"), b'game "Half-Life"\r\n')
    write(os.path.join(half_life, "cstrike", "current.cfg"), b"1.1")
    os.makedirs(os.path.join(half_life, "dod", "maps"), exist_ok=True)
    os.makedirs(os.path.join(half_life, "tfc", "maps"), exist_ok=True)
    zp = os.path.join(half_life, "zp")
    for name in sorted(os.listdir(RELEASE_1_0)):
        with open(os.path.join(RELEASE_1_0, name), "rb") as f:
            write(os.path.join(zp, name), f.read().replace(b"\n", b"\r\n"))
    write(os.path.join(zp, "current.cfg"), b"1")


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    if os.path.exists(argv[1]):
        print("Demo game folder kept: %s" % argv[1])
        return 0
    prepare(argv[1])
    print("Demo game folder made: %s" % argv[1])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
