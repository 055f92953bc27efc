"""Sample photo-like images and an RSS feed of them, for tests, benchmarks and the run script.

    /usr/bin/python3 kit_images.py image --kind KIND [--width W] [--height H] [--seed S]
                                         [--orientation N] OUT
    /usr/bin/python3 kit_images.py feed --base URL --folder DIR [--count N] [--width W] [--height H]
                                        [--colours RRGGBB,...]

KIND is one of: png-rgb, png-rgba, png-grey, png-grey-alpha, png-palette, png-rgb16, png-rgba16
(PNG written here with zlib), pfm (32-bit float RGB), tiff-rgb16 (uncompressed), jpeg (encoded by
ImageMagick's convert from the same pixels; --orientation adds an EXIF orientation tag, 1 to 8).
Every image is the same scene for a given size and seed: a sky over hills with noise, and a red
block in its top-left corner so that rotations and flips can be told apart.

feed writes DIR/photo-1.jpg ... photo-N.jpg and DIR/popular.rss, whose items name the photos under
URL (the base URL of the server that serves DIR). With --colours each photo is one flat colour, the
i-th of the list, and there are as many photos as colours: a test can tell the photos apart by any
one of their pixels.
"""

import argparse
import math
import operator
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

CLIP = bytes(min(255, max(0, v - 256)) for v in range(768))  # index v + 256 -> clipped byte


def scene(width, height, seed):
    """The scene as 8-bit RGB rows (bytes of 3 * width each)."""
    rng = random.Random(seed)
    hue = [rng.randint(-40, 40) for _ in range(3)]
    hills = [rng.uniform(0.15, 0.35) * height for _ in range(3)]
    phases = [rng.uniform(0, 6.283) for _ in range(3)]

    horizon = [
        int(height * 0.55 - sum(h * math.sin(x * (i + 1) * 6.283 / width + p) / (i + 2)
                                for i, (h, p) in enumerate(zip(hills, phases))))
        for x in range(width)
    ]
    noise = bytes(rng.randrange(24) for _ in range(3 * width + 257))
    column = [(x * 60) // max(1, width) for x in range(width) for _ in range(3)]
    marker = (max(1, width // 8), max(1, height // 8))
    rows = []
    for y in range(height):
        t = y / max(1, height - 1)
        sky = [256 + int(90 + 60 * t) + hue[0], 256 + int(140 + 50 * t) + hue[1], 256 + int(230 - 40 * t) + hue[2]]
        land = [256 + int(70 + 40 * t) + hue[0], 256 + int(120 - 30 * t) + hue[1], 256 + 40 + hue[2]]
        base = [(sky if y < horizon[x] else land)[c] for x in range(width) for c in range(3)]
        shift = (y * 131) % 257
        row = bytearray(map(CLIP.__getitem__, map(operator.add, map(operator.add, base, column),
                                                    noise[shift:shift + 3 * width])))
        if y < marker[1]:
            row[:3 * marker[0]] = b"\xe0\x20\x20" * marker[0]
        rows.append(bytes(row))
    return rows


def png(path, width, height, color_type, depth, rows, palette=None):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    raw = b"".join(b"\0" + r for r in rows)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, color_type, 0, 0, 0))
    if palette:
        data += chunk(b"PLTE", palette)
    data += chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def alpha_for(x, width):
    return 255 * x // max(1, width - 1)


def write_png(path, kind, width, height, rows):
    if kind == "png-rgb":
        png(path, width, height, 2, 8, rows)
    elif kind == "png-rgba":
        png(path, width, height, 6, 8, [bytes(b for x in range(width) for b in (*r[3 * x:3 * x + 3], alpha_for(x, width)))
                                        for r in rows])
    elif kind in ("png-grey", "png-grey-alpha"):
        grey = [bytes((r[i] * 77 + r[i + 1] * 150 + r[i + 2] * 29) >> 8 for i in range(0, len(r), 3)) for r in rows]
        if kind == "png-grey":
            png(path, width, height, 0, 8, grey)
        else:
            png(path, width, height, 4, 8, [bytes(b for x in range(width) for b in (g[x], alpha_for(x, width))) for g in grey])
    elif kind == "png-palette":
        # A 6x6x6 colour cube.
        palette = bytes(v * 51 for r in range(6) for g in range(6) for b in range(6) for v in (r, g, b))
        png(path, width, height, 3, 8, [bytes((r[i] // 43) * 36 + (r[i + 1] // 43) * 6 + r[i + 2] // 43
                                              for i in range(0, len(r), 3)) for r in rows], palette)
    elif kind == "png-rgb16":
        png(path, width, height, 2, 16, [b"".join(struct.pack(">H", v * 257) for v in r) for r in rows])
    elif kind == "png-rgba16":
        png(path, width, height, 6, 16, [b"".join(struct.pack(">HHHH", r[3 * x] * 257, r[3 * x + 1] * 257, r[3 * x + 2] * 257,
                                                              alpha_for(x, width) * 257) for x in range(width)) for r in rows])
    else:
        sys.exit("kit_images: unknown kind " + kind)


def write_pfm(path, width, height, rows):
    with open(path, "wb") as f:
        f.write(b"PF\n%d %d\n-1.0\n" % (width, height))  # negative scale: little-endian
        for r in reversed(rows):  # PFM rows run bottom to top
            f.write(struct.pack("<%df" % len(r), *(v / 255.0 for v in r)))


def write_tiff_rgb16(path, width, height, rows):
    pixels = b"".join(struct.pack("<%dH" % len(r), *(v * 257 for v in r)) for r in rows)
    entries = [  # tag, type (3 short, 4 long), count, value
        (256, 4, 1, width), (257, 4, 1, height), (258, 3, 3, None), (259, 3, 1, 1), (262, 3, 1, 2),
        (273, 4, 1, None), (277, 3, 1, 3), (278, 4, 1, height), (279, 4, 1, len(pixels)),
    ]
    ifd_at = 8
    extra_at = ifd_at + 2 + 12 * len(entries) + 4
    data_at = extra_at + 6
    ifd = struct.pack("<H", len(entries))
    for tag, kind, count, value in entries:
        if tag == 258:
            ifd += struct.pack("<HHII", tag, kind, count, extra_at)
        else:
            value = data_at if tag == 273 else value
            ifd += struct.pack("<HHI", tag, kind, count) + (struct.pack("<HH", value, 0) if kind == 3 else struct.pack("<I", value))
    with open(path, "wb") as f:
        f.write(b"II*\0" + struct.pack("<I", ifd_at) + ifd + b"\0\0\0\0" + struct.pack("<HHH", 16, 16, 16) + pixels)


def exif_orientation(value):
    """An APP1 segment with a little-endian TIFF header and one IFD entry: Orientation."""
    tiff = b"II*\0" + struct.pack("<I", 8) + struct.pack("<H", 1) + struct.pack("<HHIHH", 0x0112, 3, 1, value, 0) + b"\0\0\0\0"
    body = b"Exif\0\0" + tiff
    return b"\xff\xe1" + struct.pack(">H", len(body) + 2) + body


def convert_program():
    # /usr/local/bin may hold a stand-in that cannot encode; Debian's ImageMagick is /usr/bin/convert.
    for candidate in ("/usr/bin/convert", shutil.which("convert")):
        if candidate and os.path.exists(candidate):
            with open(candidate, "rb") as f:
                if b"Stands in for ImageMagick" not in f.read(4096):
                    return candidate
    sys.exit("kit_images: JPEG needs ImageMagick's convert (Debian package imagemagick)")


def write_jpeg(path, width, height, rows, orientation):
    with tempfile.TemporaryDirectory() as folder:
        ppm = os.path.join(folder, "scene.ppm")
        with open(ppm, "wb") as f:
            f.write(b"P6\n%d %d\n255\n" % (width, height) + b"".join(rows))
        subprocess.run([convert_program(), ppm, "-strip", "-quality", "90", "jpeg:" + path], check=True)
    if orientation:
        with open(path, "rb") as f:
            data = f.read()
        with open(path, "wb") as f:
            f.write(data[:2] + exif_orientation(orientation) + data[2:])


def write_image(path, kind, width, height, seed, orientation=0):
    rows = scene(width, height, seed)
    if kind == "jpeg":
        write_jpeg(path, width, height, rows, orientation)
    elif kind == "pfm":
        write_pfm(path, width, height, rows)
    elif kind == "tiff-rgb16":
        write_tiff_rgb16(path, width, height, rows)
    else:
        write_png(path, kind, width, height, rows)


def write_feed(base, folder, count, width, height, colours=None):
    base = base.rstrip("/")
    items = []
    for i in range(1, (len(colours) if colours else count) + 1):
        name = "photo-%d.jpg" % i
        if colours:
            write_jpeg(os.path.join(folder, name), width, height, [bytes.fromhex(colours[i - 1]) * width] * height, 0)
        else:
            write_image(os.path.join(folder, name), "jpeg", width, height, seed=i)
        items.append(
            "    <item>\n"
            "      <title>Photo %d</title>\n"
            "      <link>/photo/%d</link>\n"
            "      <dc:creator>Kit Photographer %d</dc:creator>\n"
            "      <pubDate>Mon, 21 Dec 2026 12:%02d:00 +0000</pubDate>\n"
            "      <description>&lt;p&gt;Sample photo %d&lt;/p&gt;&lt;img src=\"%s/%s\"&gt;</description>\n"
            "      <media:content url=\"%s/%s\" type=\"image/jpeg\"/>\n"
            "    </item>\n" % (i, i, i, i % 60, i, base, name, base, name))
    feed = (
        '<?xml version="1.0" encoding="utf-8"?>\n'
        '<rss version="2.0" xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:media="http://search.yahoo.com/mrss/">\n'
        "  <channel>\n"
        "    <title>Kit popular photos</title>\n"
        "    <link>%s/popular</link>\n"
        "    <description>Sample photos served by the test kit</description>\n"
        "%s"
        "  </channel>\n"
        "</rss>\n" % (base, "".join(items)))
    with open(os.path.join(folder, "popular.rss"), "w") as f:
        f.write(feed)


def main():
    parser = argparse.ArgumentParser(description="Make sample images and a feed of them.")
    commands = parser.add_subparsers(dest="command", required=True)
    image = commands.add_parser("image")
    image.add_argument("--kind", required=True)
    image.add_argument("--width", type=int, default=64)
    image.add_argument("--height", type=int, default=48)
    image.add_argument("--seed", type=int, default=1)
    image.add_argument("--orientation", type=int, default=0)
    image.add_argument("out")
    feed = commands.add_parser("feed")
    feed.add_argument("--base", required=True)
    feed.add_argument("--folder", required=True)
    feed.add_argument("--count", type=int, default=5)
    feed.add_argument("--width", type=int, default=320)
    feed.add_argument("--height", type=int, default=240)
    feed.add_argument("--colours", type=lambda text: text.split(","), help="flat colours RRGGBB, one per photo")
    args = parser.parse_args()
    if args.command == "image":
        write_image(args.out, args.kind, args.width, args.height, args.seed, args.orientation)
    else:
        write_feed(args.base, args.folder, args.count, args.width, args.height, args.colours)


if __name__ == "__main__":
    main()
