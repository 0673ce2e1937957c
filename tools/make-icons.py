#!/usr/bin/env python3
"""Writes the program's icon: the room in black, a grey echo path folded at one wall, the source and
the listener as its ends. packaging/windows/varnotel.ico holds it at 16, 32 and 48 pixels
(uncompressed 32-bit images); packaging/icons/NxN/varnotel.png at 16, 32, 48 and 256 for the desktop."""
import os
import struct
import sys
import zlib

GREY = (168, 168, 168, 255)
BLACK = (0, 0, 0, 255)
WALL = (96, 96, 96, 255)


def picture(size):
    pixels = [[BLACK] * size for _ in range(size)]
    # The small sizes keep one-pixel walls and dots; a large icon gets them thicker and closer.
    thick = max(1, size // 64)
    for k in range(size):
        for d in range(thick):
            for x, y in ((k, d), (k, size - 1 - d), (d, k), (size - 1 - d, k)):
                pixels[y][x] = WALL
    # Source at a third of the way, listener at two thirds, the path to the right wall and back.
    sx, sy = size / 3, size / 3
    lx, ly = 2 * size / 3, 2 * size / 3
    wall = size - 0.5 - thick
    turn_y = sy + (ly - sy) * (wall - sx) / ((wall - sx) + (wall - lx))
    spacing = max(2, size // 8) if size <= 48 else size // 20
    half = size // 96
    for (ax, ay), (bx, by) in (((sx, sy), (wall, turn_y)), ((wall, turn_y), (lx, ly)), ((sx, sy), (lx, ly))):
        length = ((bx - ax) ** 2 + (by - ay) ** 2) ** 0.5
        steps = int(length // spacing)
        for i in range(steps + 1):
            t = i * spacing / length if length else 0
            cx, cy = int(round(ax + (bx - ax) * t)), int(round(ay + (by - ay) * t))
            for y in range(cy - half, cy + half + 1):
                for x in range(cx - half, cx + half + 1):
                    if thick <= x < size - thick and thick <= y < size - thick:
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


def png(size):
    pixels = picture(size)
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    # 8-bit RGBA, each row after filter byte 0 (none).
    raw = b"".join(b"\0" + bytes(c for pixel in row for c in pixel) for row in pixels)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main(path, icons):
    sizes = (16, 32, 48)
    images = [bitmap(s) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for size, image in zip(sizes, images):
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    with open(path, "wb") as f:
        f.write(out + b"".join(images))
    for size in (16, 32, 48, 256):
        folder = os.path.join(icons, f"{size}x{size}")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "varnotel.png"), "wb") as f:
            f.write(png(size))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "packaging/windows/varnotel.ico",
         sys.argv[2] if len(sys.argv) > 2 else "packaging/icons")
