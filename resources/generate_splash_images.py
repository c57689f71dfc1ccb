#!/usr/bin/env python3
"""Draws the splash screen's images into a folder (the build's resources folder):

    splash.png        600 x 400   the splash window
    splashshadow.png  600 x 400   the soft shadow window that lies below it
    msgbox.png        500 x 350   the message the splash shows when the program cannot start

    generate_splash_images.py <folder>

PNG with 8-bit red, green, blue and alpha: the alpha shapes the layered windows, so everything
outside the rounded cards is transparent. Drawn from flat colours and simple shapes with the
default skin's picture helpers and palette, so the images owe nothing to outside artwork.
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "skins"))

from generate_default_skin import (  # noqa: E402  (the skin generator's helpers, found above)
    BUTTON_PRE,
    CLIP_ON,
    FRAME,
    FRAME_EDGE,
    GLYPH,
    LED_ON,
    MENU_EDGE,
    MODULE,
    MODULE_EDGE,
    SWITCH_ON,
    Picture,
    write_png,
)

CARD_TOP = (0x30, 0x36, 0x3E)
CARD_BOTTOM = (0x1A, 0x1D, 0x22)

# A 5 x 7 pixel font for the few capitals the images spell.
LETTERS = {
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "V": ["10001", "10001", "10001", "10001", "01010", "01010", "00100"],
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "!": ["00100", "00100", "00100", "00100", "00100", "00000", "00100"],
}


def outside(x, y, left, top, width, height, radius):
    """Signed distance of a point to a rounded rectangle (negative inside)."""
    qx = abs(x - (left + width / 2.0)) - (width / 2.0 - radius)
    qy = abs(y - (top + height / 2.0)) - (height / 2.0 - radius)
    return math.hypot(max(qx, 0.0), max(qy, 0.0)) + min(max(qx, qy), 0.0) - radius


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def card(width, height, margin, radius, edge_colour):
    """A rounded card with a vertical gradient and a one-pixel edge, transparent outside."""
    p = Picture(width, height)
    inner_w, inner_h = width - 2 * margin, height - 2 * margin
    for y in range(height):
        shade = mix(CARD_TOP, CARD_BOTTOM, max(0.0, min(1.0, (y - margin) / max(inner_h, 1))))
        for x in range(width):
            d = outside(x + 0.5, y + 0.5, margin, margin, inner_w, inner_h, radius)
            coverage = max(0.0, min(1.0, 0.5 - d))
            if coverage <= 0:
                continue
            colour = edge_colour[:3] if d > -1.5 else shade
            p.pixels[y * width + x] = [colour[0], colour[1], colour[2], int(round(255 * coverage))]
    return p


def text(p, word, left, top, scale, colour):
    """Spells the word in the pixel font, each font pixel a square of scale pixels."""
    for i, letter in enumerate(word):
        rows = LETTERS[letter]
        for row, bits in enumerate(rows):
            for column, bit in enumerate(bits):
                if bit == "1":
                    p.fill(left + (i * 6 + column) * scale, top + row * scale, scale, scale, colour)


def word_width(word, scale):
    return (len(word) * 6 - 1) * scale


def rack_unit(p, left, top, width, height, lamp):
    """One rack unit: a panel with screws, a row of knobs and a lamp."""
    p.fill(left, top, width, height, MODULE)
    p.fill(left, top, width, 1, MODULE_EDGE)
    p.fill(left, top + height - 1, width, 1, MODULE_EDGE)
    for sx in (left + 6, left + width - 10):
        p.fill(sx, top + height // 2 - 2, 4, 4, FRAME_EDGE)
    for k in range(6):
        cx = left + 40 + k * 34
        cy = top + height / 2
        for y in range(top + 2, top + height - 2):
            for x in range(int(cx) - 12, int(cx) + 12):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                p.put(x, y, GLYPH if d < 9 else FRAME, max(0.0, min(1.0, 11 - d)))
        angle = math.radians(-135 + k * 50)
        for r in range(2, 9):
            p.put(int(cx + r * math.sin(angle)), int(cy - r * math.cos(angle)), FRAME)
    lx, ly = left + width - 34, top + height / 2
    for y in range(top + 2, top + height - 2):
        for x in range(int(lx) - 7, int(lx) + 7):
            d = math.hypot(x + 0.5 - lx, y + 0.5 - ly)
            p.put(x, y, lamp, max(0.0, min(1.0, 5.5 - d)))


def splash():
    p = card(600, 400, 0, 18, FRAME_EDGE)
    # The blue band with the name.
    for y in range(40, 150):
        for x in range(2, 598):
            if p.pixels[y * 600 + x][3] == 255:
                t = (y - 40) / 110.0
                c = mix(BUTTON_PRE, (0x1E, 0x5A, 0x98), t)
                p.pixels[y * 600 + x] = [c[0], c[1], c[2], 255]
    text(p, "NORVANE", (600 - word_width("NORVANE", 8)) // 2, 67, 8, GLYPH)
    # Three rack units below it.
    for i, lamp in enumerate((LED_ON, SWITCH_ON, LED_ON)):
        rack_unit(p, 60, 184 + i * 52, 480, 44, lamp)
    p.fill(60, 352, 480, 2, MENU_EDGE)
    return p


def splash_shadow():
    """A dark blurred card as large as the splash, inset so that its soft edge fits the image."""
    width, height, inset, spread = 600, 400, 22, 20.0
    p = Picture(width, height)
    for y in range(height):
        for x in range(width):
            d = outside(x + 0.5, y + 0.5, inset, inset, width - 2 * inset, height - 2 * inset, 18)
            t = max(0.0, min(1.0, 1.0 - (d + spread) / (2 * spread)))
            a = int(round(150 * t * t * (3 - 2 * t)))
            if a:
                p.pixels[y * width + x] = [0, 0, 0, a]
    return p


def msgbox():
    """The message's card: a warning band on top, the text field (left and right margins of 100
    pixels, where the text goes) kept plain."""
    p = card(500, 350, 0, 16, FRAME_EDGE)
    for y in range(2, 58):
        for x in range(2, 498):
            if p.pixels[y * 500 + x][3] == 255:
                c = mix(CLIP_ON, (0x9E, 0x24, 0x1C), (y - 2) / 56.0)
                p.pixels[y * 500 + x] = [c[0], c[1], c[2], 255]
    # The exclamation mark in a ring on the band.
    cx, cy = 250, 30
    for y in range(8, 54):
        for x in range(cx - 24, cx + 24):
            d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
            p.put(x, y, GLYPH, max(0.0, min(1.0, 0.5 - abs(d - 19) + 1.5)))
    text(p, "!", cx - 10, cy - 14, 4, GLYPH)
    p.fill(30, 300, 440, 1, MENU_EDGE)
    return p


def files():
    return {"splash.png": splash(), "splashshadow.png": splash_shadow(), "msgbox.png": msgbox()}


def main(argv):
    if len(argv) != 1:
        print(__doc__, file=sys.stderr)
        return 2
    os.makedirs(argv[0], exist_ok=True)
    for name, picture in files().items():
        write_png(os.path.join(argv[0], name), picture)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
