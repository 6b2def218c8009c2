#!/usr/bin/env python3
"""Writes the seed corpus of every fuzzing harness into OUTPUT/<harness>/.

The seeds are the test fixtures in small: well-formed files of every kind the framework reads,
and the malformed ones that image and settings readers have got wrong before (sizes that
overflow, zero sizes, truncated headers and data, long IDs, large colour maps, unknown depths).
The committed regression inputs under fuzz/regressions/ are added as they stand.

usage: makeseeds.py OUTPUT [FONT_BMP]
"""
import os
import shutil
import struct
import sys


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


# ---------------------------------------------------------------- hwconfig.cfg
def configseeds():
    ints = lambda *v: struct.pack("<%di" % len(v), *v)
    floats = lambda *v: struct.pack("<%df" % len(v), *v)
    materials = [0.0] * 6 + [0.35] * 3 + [0.65] * 3 + [0.5] * 3 + [0.25] * 3 + [0.65] * 5 + [0.0, 0.99, 0.99] + [0.0] * 4
    materials = materials + materials + [0.0] * 36
    head = [640, 480, 16, 0, 1, 1, 1]
    v1 = ints(1, *head)
    v2 = ints(2, *head) + floats(*materials)
    v3 = ints(3, *head) + floats(*materials) + struct.pack(">96f", *materials) + ints(7)
    v4 = ints(4, *head) + ints(1, 1) + floats(0.25, 0.5, 0.75) + ints(1) + floats(*materials) + ints(3)
    seeds = {"v1": v1, "v2": v2, "v3": v3, "v4": v4, "empty": b"", "three": b"\x04\x00\x00",
             "v5": ints(5) + v4[4:], "negative": ints(-1) + v4[4:], "huge": v4 + b"\x00" * 4096,
             "nan": ints(4) + b"\xff" * 440, "width720": ints(4, 720, 480) + v4[12:]}
    for version, full in (("v1", v1), ("v2", v2), ("v3", v3), ("v4", v4)):
        for cut in (4, 6, 31, len(full) // 2, len(full) - 1):
            seeds["%s-cut%d" % (version, cut)] = full[:cut]
    return seeds


# ---------------------------------------------------------------- TGA
def tga(width, height, depth=24, descriptor=0, idlength=0, mapentries=0, mapbits=0, pixels=None, idbyte=0x49,
        imagetype=2):
    header = struct.pack("<BBBHHBHHHHBB", idlength, 1 if mapentries else 0, imagetype, 0, mapentries, mapbits, 0, 0,
                         width, height, depth, descriptor)
    body = bytes([idbyte]) * idlength + b"\x80" * (mapentries * ((mapbits + 7) // 8))
    if pixels is None:
        step = max(depth // 8, 1)
        pixels = bytes((i * 37 + 11) & 255 for i in range(width * height * step))
    return header + body + pixels


def runlength(pixels, stride, longest=128):
    """The pixel bytes as run-length packets: equal neighbours as runs, the rest raw, across row ends."""
    count = len(pixels) // stride
    pixel = lambda i: pixels[i * stride:(i + 1) * stride]
    out, i = b"", 0
    while i < count:
        n = 1
        while i + n < count and n < longest and pixel(i + n) == pixel(i):
            n += 1
        if n >= 2:
            out += bytes([0x80 | (n - 1)]) + pixel(i)
        else:
            n = 0
            while i + n < count and n < longest and (i + n + 1 >= count or pixel(i + n + 1) != pixel(i + n)):
                n += 1
            n = max(n, 1)
            out += bytes([n - 1]) + pixels[i * stride:(i + n) * stride]
        i += n
    return out


def rletga(width, height, depth=24, descriptor=0, pixels=None, longest=128, **kwargs):
    step = depth // 8
    if pixels is None:  # runs of 1 to 9 equal pixels, crossing row ends
        pixels = b"".join(bytes((k * 53 + j * 17) & 255 for j in range(step)) * (1 + k % 9)
                          for k in range(width * height))[:width * height * step]
    return tga(width, height, depth, descriptor, pixels=runlength(pixels, step, longest), imagetype=10, **kwargs)


def tgaseeds():
    seeds = {}
    # Run-length files in every pixel order and both depths, with long and with short packets.
    for order in range(4):
        seeds["rle-rgb-6x5-order%d" % order] = rletga(6, 5, 24, order << 4)
        seeds["rle-rgba-6x5-order%d" % order] = rletga(6, 5, 32, 8 | (order << 4), longest=3)
    seeds["rle-rgb-64x64"] = rletga(64, 64, 24, 0x20)
    seeds["rle-rgba-130x3-one-run"] = tga(130, 3, 32, 8, pixels=b"\xff\x01\x02\x03\x04" * 4, imagetype=10)
    seeds["rle-run-past-end"] = tga(2, 2, 24, 0, pixels=b"\x85\x01\x02\x03", imagetype=10)
    seeds["rle-raw-past-end"] = tga(2, 1, 24, 0, pixels=b"\x05" + bytes(range(18)), imagetype=10)
    seeds["rle-header-only"] = tga(4, 4, 24, 0, pixels=b"", imagetype=10)
    seeds["rle-cut-in-pixel"] = rletga(6, 5, 24, 0)[:18 + 7]
    seeds["rle-claims-16384x16384"] = tga(16384, 16384, 32, 8, pixels=b"\xff\x01\x02\x03\x04", imagetype=10)
    seeds["rle-at-bound-512x512"] = tga(512, 512, 24, 0, pixels=b"\xff\x10\x20\x30" * 2048, imagetype=10)
    seeds["rle-zero-0x8"] = tga(0, 8, 24, 0, pixels=b"", imagetype=10)
    for imagetype in (0, 1, 3, 9, 11, 32, 33, 130, 255):
        seeds["type%d" % imagetype] = tga(4, 4, 24, 0, imagetype=imagetype)
    seeds["at-bound-256x256-half"] = tga(256, 256, 24, 0, pixels=b"\x11" * (256 * 256 * 3 // 2))
    # A 6x5 image whose pixels all differ shows every orientation mistake.
    for order in range(4):
        seeds["rgb-6x5-order%d" % order] = tga(6, 5, 24, order << 4)
        seeds["rgba-6x5-order%d" % order] = tga(6, 5, 32, 8 | (order << 4))
    seeds["rgba-4x4"] = tga(4, 4, 32, 8)
    seeds["rgb-16x16"] = tga(16, 16, 24, 0x20)
    seeds["rgb-8x2"] = tga(8, 2, 24, 0)
    seeds["rgb-2x8"] = tga(2, 8, 24, 0)
    seeds["rgb-1x1"] = tga(1, 1, 24, 0)
    # Sizes whose byte count does not fit 32 bits, or hardly fits memory.
    seeds["overflow-32768x32768"] = tga(32768, 32768, 32, 8, pixels=b"\x01\x02\x03\x04" * 4)
    seeds["overflow-65535x65535"] = tga(65535, 65535, 32, 8, pixels=b"\x01\x02\x03\x04" * 4)
    seeds["overflow-65535x65535-rgb"] = tga(65535, 65535, 24, 0, pixels=b"\x01\x02\x03")
    seeds["wide-65535x1"] = tga(65535, 1, 24, 0, pixels=b"\x01\x02\x03" * 8)
    seeds["tall-1x65535"] = tga(1, 65535, 24, 0, pixels=b"\x01\x02\x03" * 8)
    seeds["big-4096x4096-short"] = tga(4096, 4096, 24, 0, pixels=b"\x10\x20\x30" * 64)
    seeds["zero-0x5"] = tga(0, 5, 24, 0, pixels=b"")
    seeds["zero-5x0"] = tga(5, 0, 24, 0, pixels=b"")
    seeds["zero-0x0"] = tga(0, 0, 32, 8, pixels=b"")
    full = tga(6, 5, 24, 0)
    for cut in (0, 1, 2, 5, 7, 12, 13, 17, 18, 19, len(full) - 1):
        seeds["cut%d" % cut] = full[:cut]
    seeds["cut-rgba-pixels"] = tga(6, 5, 32, 8)[:18 + 4 * 7 + 2]
    seeds["id255"] = tga(6, 5, 24, 0, idlength=255)
    seeds["id255-short"] = tga(6, 5, 24, 0, idlength=255, pixels=b"")[:18 + 100]
    seeds["map-65535x32"] = tga(2, 2, 24, 0, mapentries=65535, mapbits=32)
    seeds["map-65535x255-short"] = tga(2, 2, 24, 0, mapentries=65535, mapbits=255, pixels=b"")[:64]
    seeds["map-16x24"] = tga(4, 4, 24, 0, mapentries=16, mapbits=24)
    for depth in (0, 1, 8, 15, 16, 31, 33, 48, 255):
        seeds["depth%d" % depth] = tga(4, 4, depth, 0)
    seeds["rgba-no-alpha-bits"] = tga(4, 4, 32, 0)
    seeds["rgba-4-alpha-bits"] = tga(4, 4, 32, 4)
    seeds["descriptor-ff"] = tga(4, 4, 32, 0xFF)
    seeds["descriptor-c0"] = tga(4, 4, 24, 0xC0)
    seeds["compressed-type10"] = tga(4, 4, 24, 0)[:2] + b"\x0a" + tga(4, 4, 24, 0)[3:]
    return seeds


# ---------------------------------------------------------------- font.bmp
def bmp24(width, height, pixel):
    rowbytes = width * 3
    data = b"".join(pixel(x, y) for y in range(height) for x in range(width))
    header = b"BM" + struct.pack("<IHHI", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, rowbytes * height, 0, 0, 0, 0)
    return header + info + data


def fontseeds(fontfile):
    full = bmp24(256, 128, lambda x, y: bytes([x & 255, y & 255, (x * 7 + y * 13) & 255]))
    seeds = {"grid": full, "empty": b"", "header-only": full[:54], "cut-53": full[:53],
             "cut-half": full[:54 + 49152], "cut-mid-pixel": full[:54 + 3 * 1000 + 2], "long": full + b"\x01" * 999,
             "other-depth": bmp24(4, 4, lambda x, y: b"\xff\x00\x00")[:54] + b"\x7f" * 64}
    if fontfile and os.path.exists(fontfile):
        with open(fontfile, "rb") as f:
            seeds["built"] = f.read()
    return seeds


# ---------------------------------------------------------------- drawtext
def textseed(values, x, y, size, fmt, strings=b""):
    out = bytes([len(values)])
    for kind, payload in values:
        if kind == 2:
            payload = struct.unpack("<Q", struct.pack("<d", payload))[0]
        out += bytes([kind]) + struct.pack("<Q", payload & (2**64 - 1))
    return out + struct.pack("<iii", x, y, size) + fmt + b"\x00" + strings


def drawtextseeds():
    return {
        "score": textseed([(1, 1234567)], 0, 96, 16, b"Score: /I"),
        "thousands": textseed([(1, 1005), (1, 999), (1, 2147483647), (1, -4500)], 320 | 0x10000, 240, 16,
                              b"/I /I /I /I"),
        "every-escape": textseed([(1, 7), (1, 65), (1, 0xFFFFFFFF), (1, 255), (2, 1.5), (3, 0)], 0x20000 + 640,
                                 0x10000 + 240, 16, b"/i /c /u /x /f /s // /q /", b"a string"),
        "zero-char": textseed([(1, 0), (1, 7)], 0, 0, 16, b"/c/i"),
        "missing-values": textseed([], 0, 0, 16, b"/i/I/u/x/f/s/c"),
        "wrong-kinds": textseed([(3, 0), (2, 2.5), (1, 4)], 0, 0, 16, b"/i/s/f", b"xyz"),
        "long-plain": textseed([], 0, 0, 1, b"a" * 1500),
        "long-string": textseed([(3, 0)], 0, 0, 1, b"x" * 990 + b"/s", b"s" * 3000),
        "long-floats": textseed([(2, 1e308)] * 12, 0, 0, 16, b"x" * 999 + b"/f" * 12),
        "huge-size": textseed([(1, 1)], 0x30000 + 0xFFFF, 0x30000 + 0xFFFF, 2**31 - 1, b"/i" + b"w" * 40),
        "negative-size": textseed([], 0x10000, 0x20000, -(2**31), b"abc"),
        "high-codes": textseed([], 10, 10, 16, bytes(range(128, 256))),
        "own-buffers": textseed([(3, 1 << 60), (3, 2 << 60), (3, 1 << 60)], 0, 0, 16, b"a/s/sb/s" + b"c" * 600),
    }


# ---------------------------------------------------------------- text box frames
def frame(keys=(), x=0, y=0, buttons=0):
    return bytes([len(keys)]) + b"".join(struct.pack("<H", k) for k in keys) + struct.pack("<hhB", x, y, buttons)


def boxseed(labellength, stringsize, text, frames, integer=1234, whole=7, real=1.2345678):
    start = text.ljust(stringsize - 1, b"\x00")[:stringsize - 1]
    out = bytes([labellength]) + struct.pack("<H", stringsize - 1) + start
    out += struct.pack("<iIf", integer, whole, real)
    return out + b"".join(frames)


def textboxseeds():
    click = lambda x, y: [frame((), x, y, 1), frame((), x, y, 0)]
    typing = [frame((k,)) for k in b"hello world 123"] + [frame(())]
    return {
        "type-int": boxseed(8, 16, b"abc", click(40, 20) + [frame((ord("7"),)), frame(()), frame((13,))]),
        "tab-around": boxseed(10, 11, b"short", [frame((ord("i"),)), frame(()), frame((9,)), frame(()), frame((9,)),
                                                  frame(()), frame((9,)), frame(())] + typing),
        "select-delete": boxseed(20, 21, b"selection", click(8, 136) + [frame((304, 276)), frame(()),
                                                                          frame((304, 278)), frame(()),
                                                                          frame((127,)), frame(()), frame((8,))]),
        "overwrite": boxseed(12, 13, b"abc", click(20, 136) + [frame((277,)), frame(()), frame((ord("x"),))]),
        "full-box": boxseed(4, 5, b"abcd", click(0, 136) + typing),
        "long-string": boxseed(63, 300, b"L" * 298, click(16, 136) + typing * 4),
        "tiny-target": boxseed(63, 1, b"", click(16, 136) + typing),
        "zero-length": boxseed(0, 8, b"", click(0, 16) + typing),
        "drag": boxseed(30, 31, b"drag across the text", [frame((), 4, 136, 1), frame((), 200, 300, 1),
                                                           frame((), -300, 136, 1), frame((), 0, 0, 0)]),
        "float-open": boxseed(12, 13, b"", [frame((ord("f"),)), frame(()), frame((27,))]),
        "shift-symbols": boxseed(30, 31, b"", click(0, 136) + [frame((304, k)) for k in range(39, 62)]),
    }


# ---------------------------------------------------------------- patterns and names
def specseed(mode, pattern, *names):
    return bytes([mode]) + pattern + b"".join(b"\x00" + n for n in names)


def filespecseeds():
    return {
        "tga": specseed(1, b"*.tga", b"wood.tga", b"a.b.tga", b"A.tga", b"wood", b"c.txt"),
        "folders": specseed(3, b"*", b"maps", b"maps2", b".hidden", b"<odd", b"x"),
        "prefix": specseed(1, b"wood", b"woodland.tga", b"WOOD"),
        "star-a": specseed(0, b"*a", b"bab", b"*a", b"**"),
        "case": specseed(1, b"TREE*", b"tree.tga", b"TREE.TGA"),
        "empty-pattern": specseed(1, b"", b"anything"),
        "long-names": specseed(1, b"*", b"n" * 31, b"m" * 32, b"o" * 100, b"p" * 200),
        "long-folders": specseed(3, b"*", b"d" * 40, b"e" * 31, b"f" * 32),
        "stars": specseed(0, b"***.*.*", b"a.b.c", b"..."),
    }


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    output = sys.argv[1]
    fontfile = sys.argv[2] if len(sys.argv) > 2 else None
    corpora = {"config": configseeds(), "tga": tgaseeds(), "font": fontseeds(fontfile), "drawtext": drawtextseeds(),
               "textbox": textboxseeds(), "filespec": filespecseeds()}
    regressions = os.path.join(os.path.dirname(os.path.abspath(__file__)), "regressions")
    for harness, seeds in corpora.items():
        folder = os.path.join(output, harness)
        for name, data in seeds.items():
            write(folder, name, data)
        kept = os.path.join(regressions, harness)
        if os.path.isdir(kept):
            for name in sorted(os.listdir(kept)):
                shutil.copy(os.path.join(kept, name), os.path.join(folder, "regression-" + name))


if __name__ == "__main__":
    main()
