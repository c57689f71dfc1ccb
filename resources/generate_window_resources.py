#!/usr/bin/env python3
"""Draws the program's window icon and drag cursors (resources/images/*.ico, *.cur).

    generate_window_resources.py            writes the files
    generate_window_resources.py --check    exits 1 when a written file differs from what this
                                            script draws, or one is missing

The icon is the window class icon (icon group 107); the document icons are those of the registered
document types (groups 134 rack, 135 device, 136 workspace, 137 project); the cursors are the named
cursors the OS window shows while something is dragged over it.
"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
IMAGES = os.path.join(HERE, "images")

BLACK = (0, 0, 0, 255)
WHITE = (255, 255, 255, 255)
BLUE = (0x2A, 0x7F, 0xD4, 255)
LIGHT = (0xE8, 0xEC, 0xF0, 255)
RED = (0xD0, 0x20, 0x20, 255)
GREEN = (0x20, 0x9C, 0x3C, 255)


def inside(polygon, x, y):
    """Even-odd test of a point against a polygon."""
    result = False
    j = len(polygon) - 1
    for i in range(len(polygon)):
        xi, yi = polygon[i]
        xj, yj = polygon[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            result = not result
        j = i
    return result


class Picture:
    def __init__(self, size):
        self.size = size
        self.pixels = [[0, 0, 0, 0] for _ in range(size * size)]

    def set(self, x, y, colour):
        if 0 <= x < self.size and 0 <= y < self.size:
            self.pixels[y * self.size + x] = list(colour)

    def get(self, x, y):
        return self.pixels[y * self.size + x]

    def polygon(self, points, fill, outline):
        """Filled polygon with a one-pixel outline around the filled pixels."""
        filled = {(x, y) for y in range(self.size) for x in range(self.size) if inside(points, x + 0.5, y + 0.5)}
        for x, y in filled:
            self.set(x, y, fill)
        for x, y in filled:
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                if (x + dx, y + dy) not in filled and self.get(min(max(x + dx, 0), self.size - 1),
                                                                 min(max(y + dy, 0), self.size - 1))[3] == 0:
                    self.set(x + dx, y + dy, outline)
        for x, y in filled:
            if x in (0, self.size - 1) or y in (0, self.size - 1):
                self.set(x, y, outline)

    def rect(self, x, y, w, h, fill, outline=None):
        for yy in range(y, y + h):
            for xx in range(x, x + w):
                edge = xx in (x, x + w - 1) or yy in (y, y + h - 1)
                self.set(xx, yy, outline if (edge and outline) else fill)

    def ring(self, cx, cy, radius, thickness, colour):
        for y in range(self.size):
            for x in range(self.size):
                d = ((x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2) ** 0.5
                if radius - thickness <= d <= radius:
                    self.set(x, y, colour)


ARROW = [(0, 0), (0, 17), (4, 13), (7, 20), (10, 19), (7, 12), (12, 12)]


def arrow():
    p = Picture(32)
    p.polygon(ARROW, WHITE, BLACK)
    return p


def cursor_copy():
    p = arrow()
    p.rect(14, 18, 11, 11, WHITE, BLACK)
    p.rect(16, 23, 7, 1, GREEN)
    p.rect(19, 20, 1, 7, GREEN)
    return p


def cursor_move():
    p = arrow()
    p.rect(14, 18, 11, 11, WHITE, BLACK)
    p.rect(17, 21, 5, 5, BLACK)
    return p


def cursor_link():
    p = arrow()
    p.rect(14, 18, 11, 11, WHITE, BLACK)
    for i in range(5):
        p.set(17 + i, 25 - i, BLACK)
    p.rect(19, 21, 3, 1, BLACK)
    p.rect(21, 21, 1, 3, BLACK)
    return p


def cursor_none():
    p = arrow()
    p.ring(20, 24, 7, 2.2, RED)
    for i in range(-4, 5):
        p.set(20 + i, 24 + i, RED)
        p.set(20 + i + 1, 24 + i, RED)
    return p


def icon(size):
    """A rounded square with three rack units."""
    p = Picture(size)
    r = size // 8
    for y in range(size):
        for x in range(size):
            cx = min(max(x, r), size - 1 - r)
            cy = min(max(y, r), size - 1 - r)
            if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                p.set(x, y, BLUE)
    unit = size // 4
    for i in range(3):
        top = size // 8 + i * (unit + size // 32) + size // 32
        p.rect(size // 5, top, size - 2 * (size // 5), unit - size // 16, LIGHT)
        p.rect(size // 5 + size // 16, top + unit // 3, max(size // 16, 1), max(unit // 3, 1), BLUE)
    return p


def document(band):
    """A page with a folded corner and a coloured band: the icons of the document types."""
    p = Picture(32)
    fold = 8
    page = [(6, 2), (26 - fold, 2), (26, 2 + fold), (26, 30), (6, 30)]
    p.polygon(page, LIGHT, BLACK)
    p.polygon([(26 - fold, 2), (26 - fold, 2 + fold), (26, 2 + fold)], WHITE, BLACK)
    p.rect(9, 18, 15, 8, band)
    return p


def dib(picture):
    """A 32-bit icon image: header, colour rows from the bottom, then the 1-bit mask."""
    size = picture.size
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = bytearray()
    mask = bytearray()
    stride = ((size + 31) // 32) * 4
    for y in reversed(range(size)):
        row = bytearray(stride)
        for x in range(size):
            r, g, b, a = picture.get(x, y)
            colour += bytes((b, g, r, a))
            if a == 0:
                row[x // 8] |= 0x80 >> (x % 8)
        mask += row
    return header + bytes(colour) + bytes(mask)


def container(kind, images):
    """An .ico (kind 1) or .cur (kind 2) file: images of (picture, hot spot)."""
    out = struct.pack("<HHH", 0, kind, len(images))
    offset = 6 + 16 * len(images)
    bodies = []
    for picture, hotspot in images:
        body = dib(picture)
        size = picture.size % 256
        planes, bits = (1, 32) if kind == 1 else hotspot
        out += struct.pack("<BBBBHHII", size, size, 0, 0, planes, bits, len(body), offset)
        offset += len(body)
        bodies.append(body)
    return out + b"".join(bodies)


def files():
    return {
        "norvane.ico": container(1, [(icon(32), None), (icon(16), None)]),
        "doc_rack.ico": container(1, [(document(GREEN), None)]),
        "doc_device.ico": container(1, [(document(RED), None)]),
        "doc_workspace.ico": container(1, [(document(BLACK), None)]),
        "doc_project.ico": container(1, [(document(BLUE), None)]),
        "ddcopy.cur": container(2, [(cursor_copy(), (0, 0))]),
        "ddnone.cur": container(2, [(cursor_none(), (0, 0))]),
        "ddmove.cur": container(2, [(cursor_move(), (0, 0))]),
        "ddlink.cur": container(2, [(cursor_link(), (0, 0))]),
    }


def main(argv):
    expected = files()
    if "--check" not in argv:
        os.makedirs(IMAGES, exist_ok=True)
        for name, data in expected.items():
            with open(os.path.join(IMAGES, name), "wb") as f:
                f.write(data)
        return 0
    faults = []
    for name, data in expected.items():
        try:
            with open(os.path.join(IMAGES, name), "rb") as f:
                if f.read() != data:
                    faults.append(name + ": differs from what the generator draws")
        except OSError:
            faults.append(name + ": missing")
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
