#!/usr/bin/python3
"""The game's bitmap decoding against Pillow's, over a table of small files made here.

Every header (12, OS/2 2.x 16 and 64, 40, 56, V4 108, V5 124), every depth, top-down and
bottom-up, short palettes, run-length pixels and colour masks of many widths and places. Each
case is a file and, where Pillow reads no such file, one Pillow reads that holds the same
picture: the same palette and indices behind a 40-byte 8-bit header, or the same colours as
24-bit pixels. Colours of 8 bits or from the palette must match exactly; one of other widths
within 1, as Pillow scales (v * 255 / max, rounded down) where the game repeats a narrower
colour's bits and takes a wider one's top 8 (the way Windows widens and narrows them). Files the game refuses must say why wholly in Korean.

Usage: bmp_table.py BMP_DUMP [--keep DIR]   (BMP_DUMP: tests/display/bmp_dump, built)
"""
import io
import os
import re
import subprocess
import sys
import tempfile

from PIL import Image

W, H = 7, 5  # odd sides: rows need padding at every depth (the run-length rows assume 7)


def le(v, n):
    return (v & ((1 << (8 * n)) - 1)).to_bytes(n, "little")


def info(size, w, h, bits, comp=0, used=0, masks=None):
    """A header of `size` bytes (12: the core one); the 40-byte fields as far as it goes, then
    the colour masks for the longer ones."""
    if size == 12:
        return le(12, 4) + le(w, 2) + le(h, 2) + le(1, 2) + le(bits, 2)
    body = (le(w, 4) + le(h, 4) + le(1, 2) + le(bits, 2) + le(comp, 4) + le(0, 4) +
            le(2835, 4) + le(2835, 4) + le(used, 4) + le(0, 4))
    if size > 40 and masks is not None:
        body += b"".join(le(m, 4) for m in masks)
    body = body[:size - 4] + bytes(max(0, size - 4 - len(body)))
    return le(size, 4) + body


def bmp(head, tables, pixels, gap=b""):
    at = 14 + len(head) + len(tables) + len(gap)
    return b"BM" + le(at + len(pixels), 4) + le(0, 4) + le(at, 4) + head + tables + gap + pixels


def palette(n, entry=4):
    out = b""
    for i in range(n):
        b, g, r = (i * 37 + 11) % 256, (i * 91 + 3) % 256, (255 - i * 53) % 256
        out += bytes([b, g, r]) + (b"\0" if entry == 4 else b"")
    return out


def rows(w, h, bits, value, top_down=False):
    """Stored rows: indices packed below 8 bits, little-endian values above, 32-bit padded."""
    stride = ((w * bits + 7) // 8 + 3) // 4 * 4 if bits < 8 else (w * ((bits + 7) // 8) + 3) // 4 * 4
    out = b""
    for r in range(h):
        y = r if top_down else h - 1 - r
        row = bytearray(stride)
        for x in range(w):
            v = value(x, y)
            if bits < 8:
                bit = x * bits
                row[bit // 8] |= v << (8 - bits - bit % 8)
            else:
                n = (bits + 7) // 8
                row[x * n:x * n + n] = le(v, n)
        out += bytes(row)
    return out


def indexed(n):
    return lambda x, y: (x * 3 + y * 5 + x * y) % n


def rle(w, h, four, index):
    """Runs of two and one, stored pixels (odd and even), a move, each row ended, the end mark."""
    s = b""
    for y in range(h - 1, -1, -1):
        px = [index(x, y) for x in range(w)]
        if y == 1:
            # 4 stored pixels, then a run of the rest
            if four:
                s += bytes([0, 4, px[0] << 4 | px[1], px[2] << 4 | px[3]])
                s += bytes([2, px[4] << 4 | px[5], 1, px[6] << 4])
            else:
                s += bytes([0, 3, px[0], px[1], px[2], 0])
                s += bytes([0, w - 3] + px[3:]) + (b"\0" if (w - 3) % 2 else b"")
        else:
            x = 0
            while x < w:
                if four:
                    n = min(2, w - x)
                    hi = px[x] << 4 | (px[x + 1] if n == 2 else px[x])
                    s += bytes([n, hi])
                else:
                    n = 1
                    s += bytes([n, px[x]])
                x += n
        s += bytes([0, 0])
    return s + bytes([0, 1])


def truecolour(x, y):
    """An 8-bit colour (r, g, b) of its own for each pixel, reaching 0 and 255."""
    return ((x * 41 + y * 13) * 7 % 256, (y * 59 + x * 5) * 3 % 256 if x else 255,
            (x * y * 29 + 200) % 256 if y else 0)


def field(c, mask):
    """The 8-bit colour c stored in the bits of mask, as nearly as they hold it."""
    if mask == 0:
        return 0
    shift = (mask & -mask).bit_length() - 1
    top = (mask >> shift).bit_length()
    v = (c * ((1 << top) - 1) + 127) // 255
    return v << shift


def unfield(v, mask):
    """Pillow's way from the bits of mask to 8 bits, for the equivalent 24-bit file."""
    if mask == 0:
        return 0
    shift = (mask & -mask).bit_length() - 1
    top = (mask >> shift).bit_length()
    return ((v & mask) >> shift) * 255 // ((1 << top) - 1)


def masked_case(bits, masks, comp=3, size=40, alpha=None, junk=0):
    """Pixels of `bits` with colour masks (r, g, b), and the 24-bit file of the same colours."""
    def value(x, y):
        r, g, b = truecolour(x, y)
        v = field(r, masks[0]) | field(g, masks[1]) | field(b, masks[2])
        return v | (junk & ~(masks[0] | masks[1] | masks[2]) & ((1 << bits) - 1))
    tables = b""
    all_masks = list(masks) + ([alpha] if alpha is not None else [])
    if size == 40:
        tables = b"".join(le(m, 4) for m in all_masks)
    head = info(size, W, H, bits, comp, masks=all_masks + [0] * (4 - len(all_masks)))
    f = bmp(head, tables, rows(W, H, bits, value))
    same = bmp(info(40, W, H, 24), b"", rows(W, H, 24, lambda x, y: (
        unfield(value(x, y), masks[0]) << 16 | unfield(value(x, y), masks[1]) << 8 |
        unfield(value(x, y), masks[2]))))
    return f, same


def cases():
    """(name, file, equivalent file for Pillow or None, whether a colour has other than 8 bits)."""
    out = []
    for bits in (1, 2, 4, 8):
        n = 1 << bits
        pix = rows(W, H, bits, indexed(n))
        eight = bmp(info(40, W, H, 8), palette(n), rows(W, H, 8, indexed(n)))
        pillow_reads = bits != 2
        for size in (12, 16, 40, 64, 108, 124):
            entry = 3 if size == 12 else 4
            f = bmp(info(size, W, H, bits), palette(n, entry), pix)
            same = None if pillow_reads and size != 16 else eight
            out.append((f"{bits}-bit, {size}-byte header", f, same, False))
        top = bmp(info(40, W, -H, bits), palette(n), rows(W, H, bits, indexed(n), True))
        out.append((f"{bits}-bit, top row first", top, None if pillow_reads else eight, False))
    # Palettes shorter than the depth allows, named or only held; and more named than allowed.
    out.append(("8-bit, 5 colours named", bmp(info(40, W, H, 8, used=5), palette(5),
                                               rows(W, H, 8, indexed(5))), None, False))
    out.append(("8-bit, 6 colours held, none named",
                bmp(info(40, W, H, 8), palette(6), rows(W, H, 8, indexed(6))),
                bmp(info(40, W, H, 8, used=6), palette(6), rows(W, H, 8, indexed(6))), False))
    out.append(("4-bit, 3 colours named", bmp(info(40, W, H, 4, used=3), palette(3),
                                               rows(W, H, 4, indexed(3))), None, False))
    out.append(("4-bit, 300 colours named, 16 held",
                bmp(info(40, W, H, 4, used=300), palette(16), rows(W, H, 4, indexed(16))),
                bmp(info(40, W, H, 4), palette(16), rows(W, H, 4, indexed(16))), False))
    out.append(("1-bit, OS/2 2.x, a gap before the pixels",
                bmp(info(64, W, H, 1), palette(2), rows(W, H, 1, indexed(2)), gap=b"\xAA" * 6),
                bmp(info(40, W, H, 8), palette(2), rows(W, H, 8, indexed(2))), False))
    for size in (40, 64):
        out.append((f"RLE8, {size}-byte header",
                    bmp(info(size, W, H, 8, 1), palette(20), rle(W, H, False, indexed(20))),
                    bmp(info(40, W, H, 8), palette(20), rows(W, H, 8, indexed(20))), False))
        out.append((f"RLE4, {size}-byte header",
                    bmp(info(size, W, H, 4, 2), palette(16), rle(W, H, True, indexed(16))),
                    bmp(info(40, W, H, 8), palette(16), rows(W, H, 8, indexed(16))), False))
    rgb = lambda x, y: truecolour(x, y)[0] << 16 | truecolour(x, y)[1] << 8 | truecolour(x, y)[2]
    for size in (12, 40, 64, 108, 124):
        out.append((f"24-bit, {size}-byte header",
                    bmp(info(size, W, H, 24), b"", rows(W, H, 24, rgb)), None, False))
    out.append(("24-bit, top row first", bmp(info(40, W, -H, 24), b"",
                                             rows(W, H, 24, rgb, True)), None, False))
    out.append(("32-bit, the fourth byte set",
                bmp(info(40, W, H, 32), b"", rows(W, H, 32, lambda x, y: rgb(x, y) | 0x5A << 24)),
                bmp(info(40, W, H, 24), b"", rows(W, H, 24, rgb)), False))
    five = lambda x, y: (x * 9 + y * 7) % 32 << 10 | (x * 5 + y * 3) % 32 << 5 | (x + y * 11) % 32
    out.append(("16-bit, 5-5-5, the top bit set",
                bmp(info(40, W, H, 16), b"", rows(W, H, 16, lambda x, y: five(x, y) | 0x8000)),
                None, True))
    # Colour masks: Pillow reads 5-6-5, 5-5-5 and bytes in some orders; the rest as 24-bit.
    for name, bits, masks, kw, direct in [
        ("16-bit 5-6-5", 16, (0xF800, 0x07E0, 0x001F), {}, True),
        ("16-bit 5-5-5 masks", 16, (0x7C00, 0x03E0, 0x001F), {}, True),
        ("16-bit 4-4-4 at the top", 16, (0xF000, 0x0F00, 0x00F0), {}, False),
        ("16-bit 6-5-5 blue first", 16, (0x07E0, 0x001F, 0xF800), {}, False),
        ("16-bit 1-5-5-5 alpha masks", 16, (0x7C00, 0x03E0, 0x001F),
         {"comp": 6, "alpha": 0x8000, "junk": 0x8000}, False),
        ("16-bit 4-4-4, V4 header", 16, (0x0F00, 0x00F0, 0x000F), {"size": 108}, False),
        ("32-bit 8-8-8", 32, (0xFF0000, 0x00FF00, 0x0000FF), {"junk": 0xFF000000}, True),
        ("32-bit 8-8-8 reversed", 32, (0x0000FF, 0x00FF00, 0xFF0000), {}, False),
        ("32-bit 8-8-8 at the top", 32, (0xFF000000, 0x00FF0000, 0x0000FF00), {}, False),
        ("32-bit 10-10-10", 32, (0x3FF00000, 0x000FFC00, 0x000003FF), {"junk": 0xC0000000}, False),
        ("32-bit 10-10-10, V5 header", 32, (0x3FF00000, 0x000FFC00, 0x000003FF), {"size": 124},
         False),
        ("32-bit 11-11-10", 32, (0xFFE00000, 0x001FFC00, 0x000003FF), {}, False),
        ("32-bit 16-8-8", 32, (0xFFFF0000, 0x0000FF00, 0x000000FF), {}, False),
        ("32-bit 4-6-10, 56-byte header", 32, (0x000F0000, 0x0000FC00, 0x000003FF), {"size": 56},
         False),
        ("32-bit no green", 32, (0x00FF0000, 0, 0x000000FF), {}, False),
    ]:
        f, same = masked_case(bits, masks, **kw)
        scaled = any(bin(m).count("1") != 8 for m in masks if m)
        out.append((name, f, None if direct else same, scaled))
    return out


def refusals():
    """Files the game refuses: each must say why in Korean."""
    eight = lambda b: bmp(info(40, W, H, b), palette(16), rows(W, H, 8, indexed(16)))
    masks = lambda ms: bmp(info(40, W, H, 32, 3), b"".join(le(m, 4) for m in ms),
                           rows(W, H, 32, lambda x, y: 0))
    return [
        ("3 bits a pixel", eight(3)),
        ("JPEG pixels", bmp(info(40, W, H, 24, 4), b"", b"\xFF\xD8" * 20)),
        ("PNG pixels", bmp(info(40, W, H, 32, 5), b"", b"\x89PNG" * 10)),
        ("masks with a gap", masks((0xF0F00000, 0xFF00, 0xFF))),
        ("masks over each other", masks((0xFFFF00, 0xFF00, 0xFF))),
        ("OS/2 Huffman pixels", bmp(info(64, W, H, 1, 3), palette(2), b"\0" * 64)),
        ("OS/2 24-bit RLE", bmp(info(64, W, H, 24, 4), b"", b"\0" * 64)),
        ("a 24-bit picture with masks", bmp(info(40, W, H, 24, 3), le(0xFF, 4) * 3,
                                             rows(W, H, 24, lambda x, y: 0))),
        ("RLE8 top row first", bmp(info(40, W, -H, 8, 1), palette(4), b"\0\1")),
        ("rows cut short", eight(8)[:-3]),
        ("a colour past the palette", bmp(info(40, W, H, 8, used=3), palette(3),
                                          rows(W, H, 8, indexed(16)))),
    ]


# What a reason may hold besides Korean: numbers, signs and the formats' own names.
KOREAN = re.compile(r"^([\uAC00-\uD7A3\s0-9().,×/:-]|BMP|RLE[48]?|OS/2)+$")


def main():
    dump = sys.argv[1]
    keep = sys.argv[sys.argv.index("--keep") + 1] if "--keep" in sys.argv else None
    with tempfile.TemporaryDirectory() as tmp:
        where = keep or tmp
        os.makedirs(where, exist_ok=True)
        table = cases()
        bad = refusals()
        paths = []
        for i, (name, f, same, _) in enumerate(table):
            paths.append(os.path.join(where, f"case{i:02}.bmp"))
            with open(paths[-1], "wb") as out:
                out.write(f)
            if same is not None:
                with open(os.path.join(where, f"case{i:02}-same.bmp"), "wb") as out:
                    out.write(same)
        for i, (name, f) in enumerate(bad):
            paths.append(os.path.join(where, f"refused{i:02}.bmp"))
            with open(paths[-1], "wb") as out:
                out.write(f)
        lines = subprocess.run([dump] + paths, check=True, capture_output=True,
                               text=True).stdout.splitlines()
    if len(lines) != len(paths):
        sys.exit(f"bmp_dump answered {len(lines)} of {len(paths)} files")
    faults = []
    for (name, f, same, scaled), line in zip(table, lines):
        got = line.split()
        if got[0] != "ok":
            faults.append(f"{name}: refused: {line[8:]}")
            continue
        try:
            ref = Image.open(io.BytesIO(same or f)).convert("RGB")
        except OSError as e:
            faults.append(f"{name}: Pillow reads no such file ({e})")
            continue
        if (int(got[1]), int(got[2])) != ref.size:
            faults.append(f"{name}: {got[1]} x {got[2]}, Pillow {ref.size}")
            continue
        for i, (want, hexed) in enumerate(zip(ref.getdata(), got[3:])):
            v = int(hexed, 16)
            have = (v >> 16, v >> 8 & 0xFF, v & 0xFF)
            if any(abs(a - b) > (1 if scaled else 0) for a, b in zip(have, want)):
                faults.append(f"{name}: pixel ({i % W}, {i // W}) is {have}, Pillow's {want}")
                break
    for (name, _), line in zip(bad, lines[len(table):]):
        if not line.startswith("refused "):
            faults.append(f"{name}: loaded")
        elif not KOREAN.match(line[8:]):
            faults.append(f"{name}: a reason not wholly in Korean: {line[8:]}")
    for fault in faults:
        print(fault)
    print(f"{len(table)} pictures against Pillow, {len(bad)} refusals: "
          f"{'all as they should be' if not faults else f'{len(faults)} wrong'}")
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
