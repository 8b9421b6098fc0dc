#!/usr/bin/env python3
"""Draws the program's pictures and makes its start-up sound, with the standard library only.

Writes into media/: shelflog.ico (32 x 32, 16 colours, and the same in 2 colours), the same
picture as shelflog.png for the desktop entry and, drawn again at 48, 64, 128 and 256 pixels,
shelflog-48.png .. shelflog-256.png for the desktop's larger icon sizes, shelflog.svg (the
32 x 32 picture as a scalable image, one square per pixel), welcome.bmp
(128 x 57, 16 colours), books.bmp (200 x 175, 16 colours) and vorante.wav (a short chime,
22050 Hz, 16-bit mono). The output is the same at every run; the files are committed, so that
the build never needs to run this.

Usage: python3 resources/make_media.py
"""
import math
import os
import random
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "media")

# The 16 colours of the standard palette, as (red, green, blue).
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, MAROON, GREEN, OLIVE, NAVY, PURPLE, TEAL, SILVER = range(8)
GREY, RED, LIME, YELLOW, BLUE, MAGENTA, CYAN, WHITE = range(8, 16)

# A 5 x 7 pixel font for the letters the pictures write.
GLYPHS = {
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "H": ["10001", "10001", "10001", "11111", "10001", "10001", "10001"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "F": ["11111", "10000", "10000", "11110", "10000", "10000", "10000"],
    "o": ["00000", "00000", "01110", "10001", "10001", "10001", "01110"],
    "g": ["00000", "01111", "10001", "10001", "01111", "00001", "01110"],
    "W": ["10001", "10001", "10001", "10101", "10101", "11011", "10001"],
    "C": ["01110", "10001", "10000", "10000", "10000", "10001", "01110"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    " ": ["00000"] * 7,
}


class Canvas:
    def __init__(self, width, height, colour):
        self.width, self.height = width, height
        self.pixels = [[colour] * width for _ in range(height)]

    def put(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = colour

    def rect(self, x, y, w, h, colour):
        for yy in range(y, y + h):
            for xx in range(x, x + w):
                self.put(xx, yy, colour)

    def frame(self, x, y, w, h, colour):
        for xx in range(x, x + w):
            self.put(xx, y, colour)
            self.put(xx, y + h - 1, colour)
        for yy in range(y, y + h):
            self.put(x, yy, colour)
            self.put(x + w - 1, yy, colour)

    def text(self, x, y, text, colour, scale=1, shadow=None):
        """Writes `text` with its top-left corner at (x, y); returns the width used."""
        start = x
        for ch in text:
            glyph = GLYPHS[ch]
            for row, bits in enumerate(glyph):
                for col, bit in enumerate(bits):
                    if bit == "1":
                        if shadow is not None:
                            self.rect(x + col * scale + 1, y + row * scale + 1, scale, scale, shadow)
                        self.rect(x + col * scale, y + row * scale, scale, scale, colour)
            x += 6 * scale
        return x - start - scale

    @staticmethod
    def text_width(text, scale=1):
        return len(text) * 6 * scale - scale


class ScaledCanvas(Canvas):
    """A canvas of size x size pixels on which the 32 x 32 icon's drawing is made: each of its
    pixels covers the square of the larger picture that it maps to."""

    def __init__(self, size, colour):
        super().__init__(size, size, colour)
        self.scale = size / 32

    def put(self, x, y, colour):
        s = self.scale
        for yy in range(int(y * s), max(int((y + 1) * s), int(y * s) + 1)):
            for xx in range(int(x * s), max(int((x + 1) * s), int(x * s) + 1)):
                Canvas.put(self, xx, yy, colour)


def book(c, x, base, w, h, colour, band):
    """A book standing on the shelf at `base`: a spine with a dark edge and two bands."""
    top = base - h
    c.rect(x, top, w, h, colour)
    c.frame(x, top, w, h, BLACK)
    if w >= 5:
        c.rect(x + 1, top + 3, w - 2, 2, band)
        c.rect(x + 1, base - 6, w - 2, 2, band)
    if w >= 7 and h >= 20:
        for yy in range(top + 8, base - 9, 3):  # the title, as a column of dots
            c.put(x + w // 2, yy, band)


def shelf_of_books(c, rng, x0, x1, base, max_height, spread=12):
    colours = [MAROON, GREEN, NAVY, PURPLE, TEAL, RED, BLUE, OLIVE, GREY]
    bands = {MAROON: YELLOW, GREEN: LIME, NAVY: CYAN, PURPLE: MAGENTA, TEAL: WHITE, RED: YELLOW,
             BLUE: WHITE, OLIVE: YELLOW, GREY: WHITE}
    x = x0
    while x < x1 - 6:
        w = rng.choice([5, 6, 7, 8, 9])
        if x + w > x1:
            break
        h = rng.randint(max_height - spread, max_height)
        colour = rng.choice(colours)
        book(c, x, base, w, h, colour, bands[colour])
        x += w + rng.choice([0, 0, 1])
    return x


def draw_books():
    """BOOKS: a bookcase of three shelves filled with books, the name carved on its top."""
    c = Canvas(200, 175, SILVER)
    rng = random.Random(1991)
    c.rect(0, 0, 200, 175, TEAL)                     # the wall
    c.rect(8, 6, 184, 166, OLIVE)                    # the case
    c.frame(8, 6, 184, 166, BLACK)
    c.rect(14, 22, 172, 144, MAROON)                 # its dark inside
    c.frame(14, 22, 172, 144, BLACK)
    name = "SHELFLog"
    c.text(100 - Canvas.text_width(name) // 2, 9, name, YELLOW, shadow=BLACK)
    for base, end in ((66, 184), (114, 184), (162, 148)):  # room for the lean and the pile
        shelf_of_books(c, rng, 16, end, base, 40)
        c.rect(14, base, 172, 4, OLIVE)              # the board
        c.rect(14, base + 4, 172, 1, BLACK)
    # a leaning book and a small pile on the lowest shelf, so that it is not all upright
    for i in range(34):
        c.rect(150 + i // 2, 161 - i, 8, 1, NAVY)
        c.put(150 + i // 2, 161 - i, BLACK)
        c.put(157 + i // 2, 161 - i, BLACK)
    c.rect(168, 150, 16, 12, RED)
    c.frame(168, 150, 16, 12, BLACK)
    c.rect(170, 142, 13, 8, GREEN)
    c.frame(170, 142, 13, 8, BLACK)
    c.rect(4, 172, 192, 3, GREY)                     # the floor
    return c


def draw_welcome():
    """WELCOME: the greeting and the name over a row of book spines."""
    c = Canvas(128, 57, NAVY)
    c.frame(0, 0, 128, 57, CYAN)
    word = "WELCOME"
    c.text(64 - Canvas.text_width(word) // 2, 4, word, WHITE)
    name = "SHELFLog"
    c.text(64 - Canvas.text_width(name, 2) // 2, 15, name, YELLOW, scale=2, shadow=BLACK)
    rng = random.Random(57)
    shelf_of_books(c, rng, 3, 125, 52, 17, spread=6)
    c.rect(1, 52, 126, 3, OLIVE)
    c.rect(1, 55, 126, 1, BLACK)
    return c


ICON_SIZES = (48, 64, 128, 256)


def draw_icon(size=32):
    """SHELFLOG: three books on a board, with a transparent background."""
    c = Canvas(32, 32, None) if size == 32 else ScaledCanvas(size, None)
    book(c, 3, 27, 7, 22, RED, YELLOW)
    book(c, 10, 27, 6, 18, BLUE, WHITE)
    book(c, 16, 27, 7, 24, GREEN, LIME)
    for i in range(19):                              # the fourth one leans on them
        c.rect(23 + i // 3, 26 - i, 5, 1, PURPLE)
        c.put(23 + i // 3, 26 - i, BLACK)
        c.put(27 + i // 3, 26 - i, BLACK)
    c.rect(1, 27, 30, 3, OLIVE)
    c.frame(1, 27, 30, 3, BLACK)
    return c


def row_bytes(bits, width):
    return ((width * bits + 31) // 32) * 4


def pack_rows(canvas, bits, value):
    """The canvas as bottom-up rows of `bits`-bit pixels, each row padded to 4 bytes."""
    data = bytearray()
    stride = row_bytes(bits, canvas.width)
    for y in range(canvas.height - 1, -1, -1):
        row = bytearray(stride)
        for x in range(canvas.width):
            v = value(canvas.pixels[y][x]) & ((1 << bits) - 1)
            bit = x * bits
            row[bit // 8] |= v << (8 - bits - bit % 8)
        data += row
    return bytes(data)


def info_header(width, height, bits, colours, image_size):
    return struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, image_size, 0, 0, colours, 0)


def palette_bytes(colours):
    return b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in colours)


def write_bmp(path, canvas):
    pixels = pack_rows(canvas, 4, lambda p: p)
    header = info_header(canvas.width, canvas.height, 4, 16, len(pixels))
    offset = 14 + len(header) + 16 * 4
    with open(path, "wb") as f:
        f.write(struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset))
        f.write(header + palette_bytes(PALETTE) + pixels)


def nearest_mono(p):
    r, g, b = PALETTE[p]
    return 1 if r * 3 + g * 6 + b >= 1280 else 0


def icon_image(canvas, bits):
    if bits == 4:
        colours, value = PALETTE, (lambda p: 0 if p is None else p)
    else:
        colours, value = [(0, 0, 0), (255, 255, 255)], (lambda p: 0 if p is None else nearest_mono(p))
    xor = pack_rows(canvas, bits, value)
    mask = pack_rows(canvas, 1, lambda p: 1 if p is None else 0)
    header = info_header(canvas.width, canvas.height * 2, bits, len(colours), len(xor) + len(mask))
    return header + palette_bytes(colours) + xor + mask


def write_ico(path, canvas):
    images = [(16, icon_image(canvas, 4), 4), (2, icon_image(canvas, 1), 1)]
    offset = 6 + 16 * len(images)
    out = struct.pack("<HHH", 0, 1, len(images))
    for colours, data, bits in images:
        out += struct.pack("<BBBBHHII", canvas.width, canvas.height, colours, 0, 1, bits, len(data), offset)
        offset += len(data)
    with open(path, "wb") as f:
        f.write(out + b"".join(data for _, data, _ in images))


def write_png(path, canvas):
    """The picture as an RGBA PNG, for the desktop entry (transparent where the canvas has None)."""
    raw = bytearray()
    for row in canvas.pixels:
        raw.append(0)
        for p in row:
            raw += bytes(PALETTE[p]) + b"\xff" if p is not None else b"\0\0\0\0"

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", canvas.width, canvas.height, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
        f.write(chunk(b"IEND", b""))


def write_svg(path, canvas):
    """The picture as SVG on a grid of its own pixels: each run of one colour along a row becomes a
    rectangle, drawn with crisp edges so that every size shows the same squares."""
    rects = []
    for y, row in enumerate(canvas.pixels):
        x = 0
        while x < canvas.width:
            colour = row[x]
            end = x
            while end < canvas.width and row[end] == colour:
                end += 1
            if colour is not None:
                r, g, b = PALETTE[colour]
                rects.append('<rect x="%d" y="%d" width="%d" height="1" fill="#%02x%02x%02x"/>'
                             % (x, y, end - x, r, g, b))
            x = end
    with open(path, "w", encoding="ascii", newline="\n") as f:
        f.write('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d" '
                'shape-rendering="crispEdges">\n' % (canvas.width * 4, canvas.height * 4,
                                                      canvas.width, canvas.height))
        f.write("<title>SHELFLog</title>\n")
        for r in rects:
            f.write(r + "\n")
        f.write("</svg>\n")


def write_wav(path):
    """A rising chime of four bell notes and a last, longer one: about 1.3 seconds."""
    rate = 22050
    notes = [(0.00, 523.25), (0.14, 659.25), (0.28, 783.99), (0.42, 1046.50), (0.60, 783.99)]
    length = int(rate * 1.35)
    mix = [0.0] * length
    for start, freq in notes:
        begin = int(start * rate)
        decay = 3.0 if start < 0.6 else 2.2
        for i in range(begin, length):
            t = (i - begin) / rate
            attack = min(1.0, t / 0.004)
            env = attack * math.exp(-decay * t)
            # a bell: the note with two softer partials
            mix[i] += env * (math.sin(2 * math.pi * freq * t)
                             + 0.35 * math.sin(2 * math.pi * 2.01 * freq * t)
                             + 0.15 * math.sin(2 * math.pi * 3.02 * freq * t))
    peak = max(abs(v) for v in mix)
    fade = int(rate * 0.05)
    samples = bytearray()
    for i, v in enumerate(mix):
        if i >= length - fade:
            v *= (length - i) / fade
        samples += struct.pack("<h", int(v / peak * 0.8 * 32767))
    with open(path, "wb") as f:
        f.write(struct.pack("<4sI4s", b"RIFF", 36 + len(samples), b"WAVE"))
        f.write(struct.pack("<4sIHHIIHH", b"fmt ", 16, 1, 1, rate, rate * 2, 2, 16))
        f.write(struct.pack("<4sI", b"data", len(samples)))
        f.write(samples)


def main():
    os.makedirs(OUT, exist_ok=True)
    write_ico(os.path.join(OUT, "shelflog.ico"), draw_icon())
    write_png(os.path.join(OUT, "shelflog.png"), draw_icon())
    write_svg(os.path.join(OUT, "shelflog.svg"), draw_icon())
    for size in ICON_SIZES:
        write_png(os.path.join(OUT, "shelflog-%d.png" % size), draw_icon(size))
    write_bmp(os.path.join(OUT, "welcome.bmp"), draw_welcome())
    write_bmp(os.path.join(OUT, "books.bmp"), draw_books())
    write_wav(os.path.join(OUT, "vorante.wav"))


if __name__ == "__main__":
    main()
