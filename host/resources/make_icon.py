#!/usr/bin/env python3
"""Draws the program's icon (one 32x32, 32-bit image): a dark-blue rounded tile with a white "T"
over a gold bar. Writes app_icon.ico beside this script."""
import os
import struct

SIZE = 32
BLUE, WHITE, GOLD = (0x5E, 0x2B, 0x0D), (0xFF, 0xFF, 0xFF), (0x2E, 0xB4, 0xF5)  # BGR


def pixel(x, y):
    r = 6  # corner radius
    cx = min(max(x, r), SIZE - 1 - r)
    cy = min(max(y, r), SIZE - 1 - r)
    if (x - cx) ** 2 + (y - cy) ** 2 > r * r:
        return None  # outside the rounded tile: transparent
    if 7 <= y <= 10 and 7 <= x <= 24:
        return WHITE  # the bar of the T
    if 11 <= y <= 22 and 14 <= x <= 17:
        return WHITE  # the stem
    if 24 <= y <= 25 and 9 <= x <= 22:
        return GOLD
    return BLUE


def main():
    xor = bytearray()
    for y in range(SIZE - 1, -1, -1):  # bottom-up rows
        for x in range(SIZE):
            p = pixel(x, y)
            xor += bytes((*p, 0xFF)) if p else b"\0\0\0\0"
    and_mask = bytes(SIZE * 4)  # the alpha channel decides; mask rows are 32 bits
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 32, 0, len(xor) + len(and_mask), 0, 0, 0, 0)
    image = header + bytes(xor) + and_mask
    icon = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(image), 22) + image
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "app_icon.ico"), "wb") as f:
        f.write(icon)


if __name__ == "__main__":
    main()
