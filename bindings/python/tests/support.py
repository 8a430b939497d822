"""What the tests share: where the build and the sources are, the example
art, a PNG reader for comparing screens, and a host fixture."""
from __future__ import annotations

import os
import struct
import sys
import unittest
import zlib

SOURCE_DIR = os.environ.get("TESSEL_SOURCE_DIR") or os.path.normpath(
    os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".."))
BUILD_DIR = os.environ.get("TESSEL_BUILD_DIR") or os.path.join(SOURCE_DIR, "build")
os.environ.setdefault("TESSEL_BUILD_DIR", BUILD_DIR)
ART_DIR = os.path.join(BUILD_DIR, "examples-art")
PROGRAM = os.path.join(BUILD_DIR, "bin", "tessel")

sys.path.insert(0, os.path.join(SOURCE_DIR, "bindings", "python"))
sys.path.insert(0, os.path.join(SOURCE_DIR, "examples", "python"))

import tessel  # noqa: E402


def rgb(r: int, g: int, b: int) -> int:
    """A colour as pixel() gives it, 0x00BBGGRR."""
    return r | g << 8 | b << 16


def read_png(path: str) -> tuple[int, int, list[bytes]]:
    """Width, height and rows of RGB bytes of an 8-bit RGB or RGBA PNG."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path} is not a PNG file")
    pos, idat, width, height, channels = 8, b"", 0, 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, color = struct.unpack(">IIBB", body[:10])
            if depth != 8 or color not in (2, 6):
                raise ValueError(f"{path}: depth {depth}, colour type {color} not read here")
            channels = 3 if color == 2 else 4
        elif kind == b"IDAT":
            idat += body
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        previous = line
        rows.append(bytes(line) if channels == 3 else bytes(v for i, v in enumerate(line) if i % 4 != 3))
    return width, height, rows


class HostTest(unittest.TestCase):
    """A headless host for each test, closed after it."""

    def setUp(self) -> None:
        self.host = tessel.Host(headless=True, quiet=True)
        self.addCleanup(self.host.close)
