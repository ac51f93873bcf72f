"""Writes the program's window icon as C++ arrays of RGBA pixels, from PNG images of the icon.

    embed_icon.py OUTPUT.cpp ICON-16.png ICON-32.png ...

Each PNG is one square size of the icon, as rsvg-convert renders packaging/serial-monitor.svg:
8-bit RGBA, not interlaced. Only the standard library is used, so any Python 3 will do.
"""

import struct
import sys
import zlib

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
RGBA_BYTES = 4


def _chunks(data):
    at = len(PNG_SIGNATURE)
    while at < len(data):
        (length,) = struct.unpack(">I", data[at:at + 4])
        kind = data[at + 4:at + 8]
        yield kind, data[at + 8:at + 8 + length]
        at += 12 + length


def _paeth(left, up, up_left):
    estimate = left + up - up_left
    near_left, near_up, near_up_left = abs(estimate - left), abs(estimate - up), abs(estimate - up_left)
    if near_left <= near_up and near_left <= near_up_left:
        return left
    return up if near_up <= near_up_left else up_left


def _unfilter(raw, width, height):
    stride = width * RGBA_BYTES
    pixels = bytearray()
    previous = bytearray(stride)
    at = 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            left = line[i - RGBA_BYTES] if i >= RGBA_BYTES else 0
            up = previous[i]
            up_left = previous[i - RGBA_BYTES] if i >= RGBA_BYTES else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                line[i] = (line[i] + _paeth(left, up, up_left)) & 0xFF
            elif kind != 0:
                raise ValueError(f"unknown PNG filter {kind}")
        pixels += line
        previous = line
    return bytes(pixels)


def read_rgba_png(path):
    """(width, height, pixels): rows from the top, 4 bytes a pixel, alpha not premultiplied."""
    with open(path, "rb") as image:
        data = image.read()
    if not data.startswith(PNG_SIGNATURE):
        raise ValueError(f"{path}: not a PNG image")
    header, compressed = None, b""
    for kind, body in _chunks(data):
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            compressed += body
    width, height, depth, colour, _, _, interlace = header
    if (depth, colour, interlace) != (8, 6, 0):
        raise ValueError(f"{path}: depth {depth}, colour type {colour}, interlace {interlace}; "
                         "only 8-bit RGBA without interlacing is read")
    return width, height, _unfilter(zlib.decompress(compressed), width, height)


def _array(name, pixels):
    rows = [", ".join(str(b) for b in pixels[at:at + 32]) for at in range(0, len(pixels), 32)]
    return f"const unsigned char {name}[] = {{\n    " + ",\n    ".join(rows) + ",\n};\n"


def main(output, pngs):
    images = []
    for path in pngs:
        width, height, pixels = read_rgba_png(path)
        if width != height:
            raise ValueError(f"{path}: {width}x{height} is not square")
        images.append((width, pixels))
    images.sort()
    parts = ["// Made by cmake/embed_icon.py from packaging/serial-monitor.svg at build time.\n",
             '#include "app/window_icon_images.h"\n\nnamespace {\n\n']
    parts += [_array(f"kPixels{size}", pixels) + "\n" for size, pixels in images]
    parts.append("}  // namespace\n\nconst IconImage kWindowIconImages[] = {\n")
    parts += [f"    {{{size}, kPixels{size}}},\n" for size, _ in images]
    parts.append(f"}};\nconst int kWindowIconImageCount = {len(images)};\n")
    with open(output, "w") as source:
        source.write("".join(parts))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2:])
