#!/usr/bin/env python3
"""Writes packaging/windows/varnotel.ico: the room in black, a grey echo path folded at one wall,
the source and the listener as its ends, at 16, 32 and 48 pixels (uncompressed 32-bit images)."""
import struct
import sys

GREY = (168, 168, 168, 255)
BLACK = (0, 0, 0, 255)
WALL = (96, 96, 96, 255)


def picture(size):
    pixels = [[BLACK] * size for _ in range(size)]
    for k in range(size):
        for x, y in ((k, 0), (k, size - 1), (0, k), (size - 1, k)):
            pixels[y][x] = WALL
    # Source at a third of the way, listener at two thirds, the path to the right wall and back.
    sx, sy = size / 3, size / 3
    lx, ly = 2 * size / 3, 2 * size / 3
    wall = size - 1.5
    turn_y = sy + (ly - sy) * (wall - sx) / ((wall - sx) + (wall - lx))
    spacing = max(2, size // 8)
    for (ax, ay), (bx, by) in (((sx, sy), (wall, turn_y)), ((wall, turn_y), (lx, ly)), ((sx, sy), (lx, ly))):
        length = ((bx - ax) ** 2 + (by - ay) ** 2) ** 0.5
        steps = int(length // spacing)
        for i in range(steps + 1):
            t = i * spacing / length if length else 0
            x, y = int(round(ax + (bx - ax) * t)), int(round(ay + (by - ay) * t))
            if 0 < x < size - 1 and 0 < y < size - 1:
                pixels[y][x] = GREY
    dot = max(1, size // 16)
    for cx, cy in ((sx, sy), (lx, ly)):
        for y in range(int(cy) - dot, int(cy) + dot + 1):
            for x in range(int(cx) - dot, int(cx) + dot + 1):
                pixels[y][x] = (255, 255, 255, 255)
    return pixels


def bitmap(size):
    pixels = picture(size)
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, 0, 0, 0, 0, 0)
    # Rows bottom-up in B, G, R, A, then an all-zero AND mask padded to 32 bits a row.
    body = b"".join(bytes((b, g, r, a)) for row in reversed(pixels) for (r, g, b, a) in row)
    mask = bytes(((size + 31) // 32) * 4 * size)
    return header + body + mask


def main(path):
    sizes = (16, 32, 48)
    images = [bitmap(s) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for size, image in zip(sizes, images):
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    with open(path, "wb") as f:
        f.write(out + b"".join(images))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "packaging/windows/varnotel.ico")
