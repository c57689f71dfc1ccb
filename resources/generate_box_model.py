#!/usr/bin/env python3
"""Writes the program's built-in 3DS model "BOX": a textured, smoothed sphere.

One material "01 - Default" (diffuse map RED.PNG, specular map WHITE.PNG, reflection map
REFLECT.DDS, shininess 10 %), one mesh "Sphere01" of 48 segments by 11 bands (588 vertices with the
seam and pole vertices repeated for the texture coordinates, 960 faces, all in smoothing group 1)
and one keyframer object node with one key per track.

Usage: generate_box_model.py FOLDER
writes FOLDER/BOX.3ds and FOLDER/BOX.3ds.inc, the model's bytes as resource data for Models.rc
(16-bit little-endian words, then a last odd byte as a string).
"""
import math
import os
import struct
import sys

SEGMENTS = 48
BANDS = 11
RADIUS = 20.0
MATERIAL = b"01 - Default"
MESH = b"Sphere01"


def chunk(chunk_id, data=b"", *children):
    body = data + b"".join(children)
    return struct.pack("<HI", chunk_id, 6 + len(body)) + body


def text(value):
    return value + b"\0"


def color24(red, green, blue):
    return chunk(0x0011, struct.pack("<BBB", red, green, blue))


def percentage(value):
    return chunk(0x0030, struct.pack("<H", value))


def texture_map(map_id, file_name):
    return chunk(map_id, b"", percentage(100), chunk(0xA300, text(file_name)),
                 chunk(0xA351, struct.pack("<H", 0)), chunk(0xA353, struct.pack("<f", 0.07)))


def material():
    return chunk(0xAFFF, b"",
                 chunk(0xA000, text(MATERIAL)),
                 chunk(0xA010, b"", color24(150, 150, 150)),
                 chunk(0xA020, b"", color24(150, 150, 150)),
                 chunk(0xA030, b"", color24(229, 229, 229)),
                 chunk(0xA040, b"", percentage(10)),
                 chunk(0xA041, b"", percentage(5)),
                 chunk(0xA050, b"", percentage(0)),
                 chunk(0xA100, struct.pack("<H", 3)),
                 texture_map(0xA200, b"RED.PNG"),
                 texture_map(0xA204, b"WHITE.PNG"),
                 texture_map(0xA220, b"REFLECT.DDS"))


def sphere():
    """Vertices (z up), texture coordinates and outward-facing triangles."""
    columns = SEGMENTS + 1
    vertices, uvs = [], []
    for row in range(BANDS + 1):
        theta = math.pi * row / BANDS
        for column in range(columns):
            # The seam column and each pole repeat one position exactly, so smoothing joins them.
            phi = 2.0 * math.pi * (column % SEGMENTS) / SEGMENTS
            ring = 0.0 if row in (0, BANDS) else RADIUS * math.sin(theta)
            height = RADIUS if row == 0 else (-RADIUS if row == BANDS else RADIUS * math.cos(theta))
            vertices.append((ring * math.cos(phi), ring * math.sin(phi), height))
            uvs.append((column / SEGMENTS, 1.0 - row / BANDS))

    def outward(a, b, c):
        pa, pb, pc = vertices[a], vertices[b], vertices[c]
        u = [pb[i] - pa[i] for i in range(3)]
        v = [pc[i] - pa[i] for i in range(3)]
        normal = (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])
        centre = [(pa[i] + pb[i] + pc[i]) / 3.0 for i in range(3)]
        return (a, b, c) if sum(normal[i] * centre[i] for i in range(3)) > 0.0 else (a, c, b)

    faces = []
    for row in range(BANDS):
        for column in range(SEGMENTS):
            a = row * columns + column
            b, c, d = a + 1, a + columns, a + columns + 1
            # A pole band has one triangle per segment: the other half would have no area.
            if row != BANDS - 1:
                faces.append(outward(a, c, d))
            if row != 0:
                faces.append(outward(a, d, b))
    return vertices, uvs, faces


def mesh():
    vertices, uvs, faces = sphere()
    assert len(vertices) == 588 and len(faces) == 960
    vertex_data = struct.pack("<H", len(vertices)) + b"".join(struct.pack("<3f", *v) for v in vertices)
    uv_data = struct.pack("<H", len(uvs)) + b"".join(struct.pack("<2f", *uv) for uv in uvs)
    matrix = struct.pack("<12f", 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0)
    face_data = struct.pack("<H", len(faces)) + b"".join(struct.pack("<4H", a, b, c, 7) for a, b, c in faces)
    group = text(MATERIAL) + struct.pack("<H", len(faces)) + b"".join(
        struct.pack("<H", i) for i in range(len(faces)))
    smoothing = b"".join(struct.pack("<I", 1) for _ in faces)
    return chunk(0x4000, text(MESH),
                 chunk(0x4100, b"",
                       chunk(0x4110, vertex_data),
                       chunk(0x4140, uv_data),
                       chunk(0x4160, matrix),
                       chunk(0x4120, face_data, chunk(0x4130, group), chunk(0x4150, smoothing))))


def track(track_id, *values):
    # flags, two unused words, one key: frame 0, no spline flags, the values
    return chunk(track_id, struct.pack("<H2II", 0, 0, 0, 1) + struct.pack("<IH", 0, 0)
                 + struct.pack("<%df" % len(values), *values))


def keyframer():
    header = struct.pack("<H", 5) + text(b"MODELBOX") + struct.pack("<I", 100)
    assert len(header) == 15
    return chunk(0xB000, b"",
                 chunk(0xB00A, header),
                 chunk(0xB008, struct.pack("<II", 0, 100)),
                 chunk(0xB009, struct.pack("<I", 0)),
                 chunk(0xB002, b"",
                       chunk(0xB030, struct.pack("<H", 0)),
                       chunk(0xB010, text(MESH) + struct.pack("<HHH", 0x4000, 0, 0xFFFF)),
                       chunk(0xB013, struct.pack("<3f", 0, 0, 0)),
                       track(0xB020, 0.0, 0.0, 0.0),
                       track(0xB021, 0.0, 0.0, 0.0, 1.0),
                       track(0xB022, 1.0, 1.0, 1.0)))


def model():
    return chunk(0x4D4D, b"",
                 chunk(0x0002, struct.pack("<I", 3)),
                 chunk(0x3D3D, b"",
                       chunk(0x3D3E, struct.pack("<I", 3)),
                       material(),
                       chunk(0x0100, struct.pack("<f", 1.0)),
                       mesh()),
                 keyframer())


def resource_data(data):
    words = ["0x%04x" % (data[i] | (data[i + 1] << 8)) for i in range(0, len(data) - 1, 2)]
    if len(data) % 2:
        words.append('"\\x%02x"' % data[-1])
    return "".join(word + (",\n" if (i + 1) % 12 == 0 else ", ") for i, word in enumerate(words)).rstrip(", \n") + "\n"


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    data = model()
    with open(os.path.join(sys.argv[1], "BOX.3ds"), "wb") as output:
        output.write(data)
    with open(os.path.join(sys.argv[1], "BOX.3ds.inc"), "w") as output:
        output.write(resource_data(data))
