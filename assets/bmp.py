#!/usr/bin/env python3
"""Turn a rendered RGBA picture into the game's 24-bit BMP.

The game draws its pictures with black (0, 0, 0) as the transparent colour,
and it compares colours after converting them to RGB565. So:

  keyed   sprite sheet and banners: a pixel at least half covered takes its
          own colour with every channel lifted to 8 or more; anything else
          becomes exactly 0. No dark fringe, nothing that rounds to black.
  opaque  background and menu: every pixel must be covered; a pixel that
          would round to black is lifted, so no hole shows through.

Input is raw 8-bit RGBA (ImageMagick's RGBA:), output a bottom-up BI_RGB
bitmap with no other data, so the same input always gives the same bytes.

usage: bmp.py keyed|opaque WIDTH HEIGHT in.rgba out.bmp
"""
import struct
import sys


def rounds_to_key(r, g, b):
    return (r >> 3) == 0 and (g >> 2) == 0 and (b >> 3) == 0


def convert(mode, w, h, rgba):
    if len(rgba) != w * h * 4:
        sys.exit(f"bmp.py: expected {w * h * 4} bytes, got {len(rgba)}")
    out = bytearray(w * h * 3)
    for i in range(w * h):
        r, g, b, a = rgba[4 * i:4 * i + 4]
        if mode == "keyed":
            if a < 128:
                r = g = b = 0
            else:
                r, g, b = max(r, 8), max(g, 8), max(b, 8)
        else:
            if a != 255:
                sys.exit(f"bmp.py: opaque picture has a see-through pixel at {i % w},{i // w}")
            if rounds_to_key(r, g, b):
                r, g, b = max(r, 8), max(g, 8), max(b, 8)
        out[3 * i:3 * i + 3] = bytes((r, g, b))
    return out


def write_bmp(path, w, h, rgb):
    stride = (w * 3 + 3) & ~3
    pixels = bytearray()
    for y in range(h - 1, -1, -1):  # bottom-up
        row = rgb[y * w * 3:(y + 1) * w * 3]
        for x in range(w):
            r, g, b = row[3 * x:3 * x + 3]
            pixels += bytes((b, g, r))
        pixels += b"\0" * (stride - w * 3)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    with open(path, "wb") as f:
        f.write(header + info + pixels)


def main():
    if len(sys.argv) != 6 or sys.argv[1] not in ("keyed", "opaque"):
        sys.exit(__doc__)
    mode, w, h, src, dst = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4], sys.argv[5]
    with open(src, "rb") as f:
        rgba = f.read()
    write_bmp(dst, w, h, convert(mode, w, h, rgba))


if __name__ == "__main__":
    main()
