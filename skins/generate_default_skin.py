#!/usr/bin/env python3
"""Draws the pictures of the default skin (skins/default/images/*.png).

Every picture is drawn here from flat colours and simple shapes, so the skin owes nothing to
outside artwork and its colours are exact (window tests compare pixels against them).

    generate_default_skin.py            writes the pictures
    generate_default_skin.py --check    exits 1 when a written picture differs from what this
                                        script draws, or one is missing or extra
"""
import math
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
IMAGES = os.path.join(HERE, "default", "images")

# The palette (RGBA). Window tests read these values back from the screen.
FRAME = (0x26, 0x2A, 0x30, 0xFF)
FRAME_EDGE = (0x4A, 0x52, 0x5C, 0xFF)
CAPTION_DEF = (0x32, 0x38, 0x40, 0xFF)
CAPTION_ACT = (0x2C, 0x4A, 0x6E, 0xFF)
BUTTON_OVR = (0x4E, 0x58, 0x64, 0xFF)
BUTTON_PRE = (0x2A, 0x7F, 0xD4, 0xFF)
CLOSE_OVR = (0xC4, 0x2B, 0x1C, 0xFF)
CLOSE_PRE = (0x8E, 0x1E, 0x14, 0xFF)
GLYPH = (0xE8, 0xEC, 0xF0, 0xFF)
HINT = (0xF4, 0xEE, 0xC4, 0xFF)
HINT_EDGE = (0x8A, 0x7F, 0x40, 0xFF)
MENU = (0x2E, 0x33, 0x3A, 0xFF)
MENU_EDGE = (0x50, 0x58, 0x62, 0xFF)
ITEM_OVR = (0x2A, 0x7F, 0xD4, 0xFF)
DOCK = (0x2A, 0x7F, 0xD4, 0xA0)
SPLIT_DEF = (0x1E, 0x22, 0x27, 0xFF)
SPLIT_OVR = (0x3A, 0x42, 0x4C, 0xFF)
SPLIT_PRE = (0x2A, 0x7F, 0xD4, 0xFF)
KNOB = (0xD8, 0xDC, 0xE0, 0xFF)
KNOB_EDGE = (0x90, 0x98, 0xA0, 0xFF)
BUTTON_DEF = (0x3A, 0x42, 0x4C, 0xFF)
GROUP = (0x2A, 0x2F, 0x36, 0xFF)
WHITE = (0xFF, 0xFF, 0xFF, 0xFF)
MODULE = (0x30, 0x35, 0x3C, 0xFF)
MODULE_EDGE = (0x56, 0x5E, 0x68, 0xFF)
SWITCH_ON = (0xE0, 0x9A, 0x2A, 0xFF)
LED_OFF = (0x24, 0x30, 0x26, 0xFF)
LED_ON = (0x4C, 0xE0, 0x6A, 0xFF)
CLIP_OFF = (0x34, 0x22, 0x22, 0xFF)
CLIP_ON = (0xF0, 0x40, 0x34, 0xFF)
METER_BACK = (0x16, 0x19, 0x1D, 0xFF)
METER_LOW = (0x3C, 0xC8, 0x5A, 0xFF)
METER_MID = (0xE8, 0xD0, 0x3C, 0xFF)
METER_HIGH = (0xF0, 0x40, 0x34, 0xFF)
SSEG_ON = (0xFF, 0xA8, 0x30, 0xFF)
SSEG_OFF = (0x3C, 0x2C, 0x1C, 0xFF)
CLEAR = (0, 0, 0, 0)
SCREW = (0x8A, 0x92, 0x9C, 0xFF)
TRACK = (0x12, 0x15, 0x18, 0xFF)
HANDLE = (0xB8, 0xC0, 0xC8, 0xFF)
HANDLE_OVR = (0xE0, 0xE6, 0xEC, 0xFF)
BAR = (0x2A, 0x9F, 0xD4, 0xFF)
SHUTTER = (0x5A, 0x2E, 0x2A, 0xC8)
SHUTTER_EDGE = (0xE0, 0x9A, 0x2A, 0xFF)
SHUTTER_OVR = (0x7A, 0x3A, 0x34, 0xD8)
REC_OFF = (0x6A, 0x2A, 0x26, 0xFF)
REC_DIM = (0x8E, 0x3A, 0x32, 0xFF)
DIGIT_ON = (0xFF, 0x6A, 0x2A, 0xFF)
DIGIT_OFF = (0x2E, 0x16, 0x10, 0xFF)
SCOPE = (0x0C, 0x14, 0x10, 0xFF)
RACK = (0x1C, 0x20, 0x25, 0xFF)
RACK_EDGE = (0x3A, 0x42, 0x4C, 0xFF)
RACK_SELECTED = (0x2A, 0x7F, 0xD4, 0xFF)
GHOST = (0x2A, 0x7F, 0xD4, 0x50)
GHOST_EDGE = (0x6A, 0xB0, 0xF0, 0xC0)
LAMP_GLOW = (0xFF, 0xE6, 0xA0, 0xFF)
LAMP_BULB = (0xFF, 0xF6, 0xD8, 0xFF)
MODAL = (0x0A, 0x0C, 0x0F, 0xA8)


class Picture:
    """RGBA pixels, rows from the top."""

    def __init__(self, width, height, colour=CLEAR):
        self.width = width
        self.height = height
        self.pixels = [list(colour) for _ in range(width * height)]

    def put(self, x, y, colour, coverage=1.0):
        """Blends the colour over the pixel (source over), weighted by the coverage."""
        if not (0 <= x < self.width and 0 <= y < self.height) or coverage <= 0:
            return
        p = self.pixels[y * self.width + x]
        sa = colour[3] / 255.0 * min(coverage, 1.0)
        da = p[3] / 255.0
        oa = sa + da * (1 - sa)
        if oa <= 0:
            p[:] = [0, 0, 0, 0]
            return
        for i in range(3):
            p[i] = int(round((colour[i] * sa + p[i] * da * (1 - sa)) / oa))
        p[3] = int(round(oa * 255))

    def fill(self, x, y, w, h, colour):
        for yy in range(y, y + h):
            for xx in range(x, x + w):
                if 0 <= xx < self.width and 0 <= yy < self.height:
                    self.pixels[yy * self.width + xx] = list(colour)

    def edge(self, colour, thickness=1):
        t = thickness
        self.fill(0, 0, self.width, t, colour)
        self.fill(0, self.height - t, self.width, t, colour)
        self.fill(0, 0, t, self.height, colour)
        self.fill(self.width - t, 0, t, self.height, colour)

    def line(self, x0, y0, x1, y1, colour, width=1.5):
        """An anti-aliased segment: coverage from each pixel centre's distance to the segment."""
        for y in range(self.height):
            for x in range(self.width):
                px, py = x + 0.5, y + 0.5
                dx, dy = x1 - x0, y1 - y0
                length2 = dx * dx + dy * dy
                t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((px - x0) * dx + (py - y0) * dy) / length2))
                d = math.hypot(px - (x0 + t * dx), py - (y0 + t * dy))
                self.put(x, y, colour, width / 2 + 0.5 - d)

    def png(self):
        raw = bytearray()
        for y in range(self.height):
            raw.append(0)   # filter: none
            for x in range(self.width):
                raw.extend(bytes(self.pixels[y * self.width + x]))
        return bytes(raw)


def write_png(path, picture):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", picture.width, picture.height, 8, 6, 0, 0, 0)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(picture.png(), 9))
    data += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def read_png_rows(path):
    """The filtered rows of a PNG written by write_png (size, raw bytes), or None."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError:
        return None
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    pos, size, idat = 8, None, b""
    while pos + 8 <= len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            size = struct.unpack(">II", body[:8])
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    try:
        return size, zlib.decompress(idat)
    except zlib.error:
        return None


# ---- the pictures ----

def framed(width, height, inside, edge, thickness=1):
    p = Picture(width, height, inside)
    p.edge(edge, thickness)
    return p


def glyph_close():
    p = Picture(16, 16)
    p.line(4, 4, 12, 12, GLYPH)
    p.line(12, 4, 4, 12, GLYPH)
    return p


def glyph_max():
    p = Picture(16, 16)
    p.fill(4, 4, 8, 2, GLYPH)
    p.fill(4, 6, 1, 6, GLYPH)
    p.fill(11, 6, 1, 6, GLYPH)
    p.fill(4, 11, 8, 1, GLYPH)
    return p


def glyph_min():
    p = Picture(16, 16)
    p.fill(4, 11, 8, 2, GLYPH)
    return p


def glyph_dropdown():
    """The arrow at a drop-down box's right end: a small triangle pointing down."""
    p = Picture(12, 12)
    for row in range(4):
        p.fill(2 + row, 4 + row, 8 - 2 * row, 1, GLYPH)
    return p


def dock_zone(direction):
    """A translucent tile with an arrow pointing to the side the panel docks at (none: centre)."""
    p = framed(32, 32, DOCK, (0x9C, 0xC8, 0xF4, 0xE0))
    if direction == "c":
        p.fill(10, 10, 12, 12, GLYPH)
        return p
    tip = {"l": (8, 16), "r": (24, 16), "t": (16, 8), "b": (16, 24)}[direction]
    tail = {"l": (24, 16), "r": (8, 16), "t": (16, 24), "b": (16, 8)}[direction]
    p.line(tail[0], tail[1], tip[0], tip[1], GLYPH, 2.0)
    side = {"l": ((14, 10), (14, 22)), "r": ((18, 10), (18, 22)), "t": ((10, 14), (22, 14)), "b": ((10, 18), (22, 18))}
    for end in side[direction]:
        p.line(tip[0], tip[1], end[0], end[1], GLYPH, 2.0)
    return p


def knob(frames=16, size=32):
    """A light disc with a dark pointer, one frame per step from -135 to +135 degrees, side by side.
    Light, so that a tint colours it."""
    p = Picture(frames * size, size)
    c = size / 2.0
    for f in range(frames):
        for y in range(size):
            for x in range(size):
                d = math.hypot(x + 0.5 - c, y + 0.5 - c)
                if d <= c - 1:
                    p.put(f * size + x, y, KNOB, min(1.0, c - 1 - d + 0.5))
                    if d >= c - 3:
                        p.put(f * size + x, y, KNOB_EDGE, 1.0)
        angle = math.radians(-135 + 270 * f / (frames - 1))
        tip = (f * size + c + math.sin(angle) * (c - 5), c - math.cos(angle) * (c - 5))
        for step in range(0, 11):
            t = step / 10.0
            px = f * size + c + (tip[0] - f * size - c) * t
            py = c + (tip[1] - c) * t
            p.fill(int(px) - 1, int(py) - 1, 2, 2, FRAME)
    return p


def shadow():
    """A soft dark square whose edges fade out: drawn stretched under forms, margins 12."""
    size, soft = 32, 12.0
    p = Picture(size, size)
    for y in range(size):
        for x in range(size):
            dx = max(soft - (x + 0.5), (x + 0.5) - (size - soft), 0.0)
            dy = max(soft - (y + 0.5), (y + 0.5) - (size - soft), 0.0)
            d = min(math.hypot(dx, dy) / soft, 1.0)
            p.pixels[y * size + x] = [0, 0, 0, int(round(0x90 * (1 - d) ** 2))]
    return p


def lamp(off, on, lit, size=12):
    """A round lamp: a dark rim, the body in its colour, lit with a light centre."""
    p = Picture(size, size)
    c = size / 2.0
    body = on if lit else off
    for y in range(size):
        for x in range(size):
            d = math.hypot(x + 0.5 - c, y + 0.5 - c)
            p.put(x, y, FRAME, min(1.0, c - d + 0.5))
            p.put(x, y, body, min(1.0, c - 1 - d + 0.5))
            if lit:
                p.put(x, y, WHITE, max(0.0, 0.6 - d / (c - 1)) * 0.8)
    return p


def meter_bar(width=6, height=64):
    """The level colours from the bottom: green to -12 dB's place, then yellow, red at the top."""
    p = Picture(width, height)
    for y in range(height):
        level = 1.0 - (y + 0.5) / height
        colour = METER_HIGH if level > 0.9 else METER_MID if level > 0.7 else METER_LOW
        p.fill(0, y, width, 1, colour)
    return p


def meter_bar_h(width=64, height=6):
    """The level colours from the left, as meter_bar's from the bottom: for lying meters."""
    p = Picture(width, height)
    for x in range(width):
        level = (x + 0.5) / width
        colour = METER_HIGH if level > 0.9 else METER_MID if level > 0.7 else METER_LOW
        p.fill(x, 0, 1, height, colour)
    return p


def screw(size=10):
    """A round screw head with a slot: the device panel's delete screws."""
    p = Picture(size, size)
    c = size / 2.0
    for y in range(size):
        for x in range(size):
            d = math.hypot(x + 0.5 - c, y + 0.5 - c)
            p.put(x, y, FRAME, min(1.0, c - d + 0.5))
            p.put(x, y, SCREW, min(1.0, c - 1 - d + 0.5))
    p.line(2.5, 7.5, 7.5, 2.5, FRAME, 1.5)
    return p


def track_back(width=24, height=20):
    """The slider's groove, across the middle of a clear picture of the slider's height."""
    p = Picture(width, height)
    p.fill(0, 7, width, 6, FRAME_EDGE)
    p.fill(1, 8, width - 2, 4, TRACK)
    return p


def track_handle(colour):
    """The slider's knob: a light bar with a dark groove across its middle."""
    p = framed(10, 18, colour, KNOB_EDGE)
    p.fill(2, 8, 6, 2, FRAME)
    return p


# The seven-segment glyphs: bit s of a mask lights segment s (a top, b top right, c bottom right,
# d bottom, e bottom left, f top left, g middle). 0-9, blank, empty sign, minus; the plus is the
# middle segment and a vertical stroke.
SEGMENTS = [0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F, 0x00, 0x00, 0x40, 0x40]


def sseg_digits(width=10, height=16):
    """The read-out's strip of 14 glyphs side by side, unlit segments faintly drawn."""
    p = Picture(width * len(SEGMENTS), height, TRACK)
    mid = height // 2
    boxes = [
        (2, 1, width - 4, 1),                 # a
        (width - 2, 2, 1, mid - 3),           # b
        (width - 2, mid + 1, 1, mid - 3),     # c
        (2, height - 2, width - 4, 1),        # d
        (1, mid + 1, 1, mid - 3),             # e
        (1, 2, 1, mid - 3),                   # f
        (2, mid - 1, width - 4, 1),           # g
    ]
    for glyph, mask in enumerate(SEGMENTS):
        x0 = glyph * width
        for segment, (x, y, w, h) in enumerate(boxes):
            lit = mask >> segment & 1
            if glyph in (10, 11) or not lit:
                p.fill(x0 + x, y, w, h, DIGIT_OFF)
            else:
                p.fill(x0 + x, y, w, h, DIGIT_ON)
        if glyph == 13:
            p.fill(x0 + width // 2 - 1, mid - 4, 1, 7, DIGIT_ON)
    return p


def semicolon():
    """The mark between a left and a right channel read-out: two dots."""
    p = Picture(4, 10)
    p.fill(1, 1, 2, 2, SSEG_ON)
    p.fill(1, 7, 2, 2, SSEG_ON)
    return p


def plugin_logo(size=32):
    """A plug: a rounded body with two prongs and a cable."""
    p = Picture(size, size)
    p.fill(9, 10, 14, 12, KNOB)
    p.fill(9, 10, 14, 1, KNOB_EDGE)
    p.fill(9, 21, 14, 1, KNOB_EDGE)
    p.fill(12, 3, 2, 7, KNOB_EDGE)
    p.fill(18, 3, 2, 7, KNOB_EDGE)
    p.fill(15, 22, 2, 8, KNOB_EDGE)
    return p


def shutter(inside, width=8, height=18):
    """A loop-limit shutter of the tape deck's position bar: translucent over the track, with a
    bright inner edge on the side named by the picture's use (stretched, so drawn plain)."""
    p = Picture(width, height, inside)
    p.fill(0, 0, width, 1, SHUTTER_EDGE)
    p.fill(0, height - 1, width, 1, SHUTTER_EDGE)
    return p


def rec_dot(colour, size=12):
    """The record switch's round icon."""
    p = Picture(size, size)
    c = size / 2.0
    for y in range(size):
        for x in range(size):
            d = math.hypot(x + 0.5 - c, y + 0.5 - c)
            if d <= c - 1:
                p.put(x, y, colour, min(1.0, c - 1 - d + 0.5))
    return p


def colon(width=4, height=16):
    """The separator between the two output read-outs: two dots."""
    p = Picture(width, height)
    p.fill(1, 4, 2, 2, DIGIT_ON)
    p.fill(1, 10, 2, 2, DIGIT_ON)
    return p


def time_separator(dots, width=4, height=16):
    """The marks between the minutes, seconds and hundredths of a time read-out, in the read-outs'
    colour: a colon (two dots) or a point (one dot at the digits' foot)."""
    p = Picture(width, height)
    for y in dots:
        p.fill(1, y, 2, 2, DIGIT_ON)
    return p


def bulb(size=96):
    """The rack list's lamp: a bright bulb in a warm glow that fades out towards the edges."""
    p = Picture(size, size)
    c = size / 2.0
    for y in range(size):
        for x in range(size):
            d = math.hypot(x + 0.5 - c, y + 0.5 - c) / c
            glow = max(0.0, 1.0 - d) ** 2
            p.put(x, y, LAMP_GLOW, glow * 0.9)
            p.put(x, y, LAMP_BULB, min(1.0, (0.2 - d) * size / 4))
    return p


def ghost(width=16, height=16):
    """Where dropped devices land: a translucent band with a light edge, drawn stretched."""
    p = framed(width, height, GHOST, GHOST_EDGE, 2)
    return p


def selection_frame(width=16, height=16):
    """The selected rack's and device's frame: a coloured edge round a clear inside, drawn stretched."""
    p = Picture(width, height)
    p.edge(RACK_SELECTED, 2)
    return p


def list_folder():
    """A list entry's folder: a tab over a body."""
    p = Picture(16, 16)
    p.fill(1, 3, 6, 2, GLYPH)
    p.fill(1, 5, 14, 9, GLYPH)
    p.fill(2, 7, 12, 6, KNOB_EDGE)
    return p


def list_plugin():
    """A list entry's plug-in: a plug with two prongs and a cable."""
    p = Picture(16, 16)
    p.fill(5, 1, 2, 4, GLYPH)
    p.fill(9, 1, 2, 4, GLYPH)
    p.fill(3, 5, 10, 6, GLYPH)
    p.fill(7, 11, 2, 4, GLYPH)
    return p


def list_file(mark=None):
    """A list entry's file: a page with a folded corner, and the mark of its kind inside."""
    p = Picture(16, 16)
    p.fill(3, 1, 7, 1, GLYPH)
    p.fill(3, 1, 1, 14, GLYPH)
    p.fill(3, 14, 10, 1, GLYPH)
    p.fill(12, 5, 1, 10, GLYPH)
    p.line(9.5, 1.5, 12.5, 4.5, GLYPH, 1.0)
    if mark == "audio":
        for x, h in ((5, 2), (7, 6), (9, 4)):
            p.fill(x, 10 - h // 2, 1, h, GLYPH)
    elif mark == "video":
        p.fill(5, 6, 6, 5, GLYPH)
        p.fill(6, 7, 4, 3, CLEAR)
    elif mark == "device":
        p.fill(5, 6, 6, 6, GLYPH)
        p.fill(7, 8, 2, 2, CLEAR)
    elif mark == "workspace":
        p.fill(5, 5, 2, 2, GLYPH)
        p.fill(9, 5, 2, 2, GLYPH)
        p.fill(5, 9, 2, 2, GLYPH)
        p.fill(9, 9, 2, 2, GLYPH)
    elif mark == "rack":
        for y in (5, 8, 11):
            p.fill(5, y, 6, 2, GLYPH)
    elif mark == "project":
        p.line(5, 11, 8, 5, GLYPH, 1.2)
        p.line(8, 5, 11, 11, GLYPH, 1.2)
        p.fill(6, 9, 4, 1, GLYPH)
    return p


def tree_marker(expanded):
    """A tree entry's marker: a triangle pointing right (closed) or down (open)."""
    p = Picture(16, 16)
    for i in range(4):
        if expanded:
            p.fill(4 + i, 6 + i, 8 - 2 * i, 1, GLYPH)
        else:
            p.fill(6 + i, 4 + i, 1, 8 - 2 * i, GLYPH)
    return p


def focus_frame(width=16, height=16):
    """The keyboard's mark on a switch: a light edge round a clear inside, so the switch's own state
    still shows through it; drawn stretched."""
    p = Picture(width, height)
    p.edge(GLYPH, 1)
    return p


def check_mark(size=10):
    """A menu entry's mark while what it names is shown: a tick."""
    p = Picture(size, size)
    p.line(1.5, 5.5, 4, 8, GLYPH, 1.5)
    p.line(4, 8, 8.5, 2, GLYPH, 1.5)
    return p


def check_box(ticked, size=16):
    """A check box's mark: a sunk box with a light edge, blue with a tick while checked."""
    p = Picture(size, size)
    p.fill(1, 1, size - 2, size - 2, KNOB_EDGE)
    p.fill(2, 2, size - 4, size - 4, BUTTON_PRE if ticked else TRACK)
    if ticked:
        p.line(4.0, 8.5, 7.0, 11.5, GLYPH, 2.0)
        p.line(7.0, 11.5, 12.0, 4.5, GLYPH, 2.0)
    return p


def pictures():
    """Name (file base name) -> picture."""
    return {
        "form_main": framed(16, 16, FRAME, FRAME_EDGE),
        "form_panel": framed(16, 16, MENU, MENU_EDGE),
        "caption_def": Picture(8, 8, CAPTION_DEF),
        "caption_act": Picture(8, 8, CAPTION_ACT),
        "capbtn_def": Picture(8, 8, CLEAR),
        "capbtn_ovr": Picture(8, 8, BUTTON_OVR),
        "capbtn_pre": Picture(8, 8, BUTTON_PRE),
        "capclose_ovr": Picture(8, 8, CLOSE_OVR),
        "capclose_pre": Picture(8, 8, CLOSE_PRE),
        "icon_close": glyph_close(),
        "icon_max": glyph_max(),
        "icon_min": glyph_min(),
        "icon_dropdown": glyph_dropdown(),
        "hint_bkgnd": framed(8, 8, HINT, HINT_EDGE),
        "menu_bkgnd": framed(8, 8, MENU, MENU_EDGE),
        "menu_item_def": Picture(8, 8, CLEAR),
        "menu_item_ovr": Picture(8, 8, ITEM_OVR),
        "dock_l": dock_zone("l"),
        "dock_t": dock_zone("t"),
        "dock_r": dock_zone("r"),
        "dock_b": dock_zone("b"),
        "dock_c": dock_zone("c"),
        "split_def": Picture(8, 8, SPLIT_DEF),
        "split_ovr": Picture(8, 8, SPLIT_OVR),
        "split_pre": Picture(8, 8, SPLIT_PRE),
        "shadow": shadow(),
        "button_def": framed(16, 16, BUTTON_DEF, FRAME_EDGE),
        "button_ovr": framed(16, 16, BUTTON_OVR, FRAME_EDGE),
        "button_pre": framed(16, 16, BUTTON_PRE, FRAME_EDGE),
        "group_bkgnd": framed(16, 16, GROUP, MENU_EDGE),
        "knob": knob(),
        # For the narrow places of the plug-in panels and the transport: a knob never draws past its place.
        "knob_small": knob(size=22),
        "sample": Picture(8, 8, WHITE),
        "module_panel": framed(16, 16, MODULE, MODULE_EDGE),
        "switch_off": framed(16, 16, BUTTON_DEF, FRAME_EDGE),
        "switch_on": framed(16, 16, SWITCH_ON, FRAME_EDGE),
        "led_off": lamp(LED_OFF, LED_ON, False),
        "led_on": lamp(LED_OFF, LED_ON, True),
        "clip_off": lamp(CLIP_OFF, CLIP_ON, False, 8),
        "clip_on": lamp(CLIP_OFF, CLIP_ON, True, 8),
        "meter_back": framed(6, 64, METER_BACK, FRAME),
        "meter_bar": meter_bar(),
        "meter_bar_h": meter_bar_h(),
        "screw": screw(),
        "track_back": track_back(),
        "track_handle": track_handle(HANDLE),
        "track_handle_ovr": track_handle(HANDLE_OVR),
        "bar_back": framed(8, 8, METER_BACK, FRAME),
        "bar_stripe": Picture(8, 8, BAR),
        "sseg_back": framed(8, 8, TRACK, FRAME),
        "sseg_digits": sseg_digits(),
        "scope_back": framed(16, 16, SCOPE, FRAME_EDGE),
        "semicolon": semicolon(),
        "plugin_logo": plugin_logo(),
        "scroll_back": Picture(8, 8, METER_BACK),
        "scroll_handle": framed(8, 16, BUTTON_OVR, FRAME_EDGE),
        "tape_shutter": shutter(SHUTTER),
        "tape_shutter_ovr": shutter(SHUTTER_OVR),
        "rec_off": rec_dot(REC_OFF),
        "rec_on": rec_dot(CLIP_ON),
        "rec_dim": rec_dot(REC_DIM),
        "tape_colon": colon(),
        "time_colon": time_separator((4, 10)),
        "time_point": time_separator((13,)),
        "rack_panel": framed(16, 16, RACK, RACK_EDGE),
        "rack_frame": selection_frame(),
        "focus_frame": focus_frame(),
        "device_ghost": ghost(),
        "lamp": bulb(),
        "modal_bkgnd": Picture(8, 8, MODAL),
        "icon_folder_2": list_folder(),
        "icon_plugin": list_plugin(),
        "icon_file": list_file(),
        "icon_file_audio": list_file("audio"),
        "icon_file_video": list_file("video"),
        "icon_file_device": list_file("device"),
        "icon_file_workspace": list_file("workspace"),
        "icon_file_rack": list_file("rack"),
        "icon_file_project": list_file("project"),
        "icon_submenu": tree_marker(False),
        "icon_check": check_mark(),
        "check_off": check_box(False),
        "check_on": check_box(True),
        "icon_expanded": tree_marker(True),
    }


def main(argv):
    check = "--check" in argv
    expected = pictures()
    if not check:
        os.makedirs(IMAGES, exist_ok=True)
        for name, picture in expected.items():
            write_png(os.path.join(IMAGES, name + ".png"), picture)
        return 0
    faults = []
    for name, picture in expected.items():
        got = read_png_rows(os.path.join(IMAGES, name + ".png"))
        if got is None:
            faults.append(name + ".png: missing or unreadable")
        elif got[0] != (picture.width, picture.height) or got[1] != picture.png():
            faults.append(name + ".png: differs from what the generator draws")
    present = {f[:-4] for f in os.listdir(IMAGES) if f.endswith(".png")} if os.path.isdir(IMAGES) else set()
    faults += [name + ".png: not drawn by the generator" for name in sorted(present - set(expected))]
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
