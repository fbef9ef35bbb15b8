#!/usr/bin/env python3
"""brightness.py FILE.png [PART]: prints the mean brightness (0..255) of a part of the picture: by
default its lower two thirds (the ground and the people on it, below the sky); "top" and
"bottom" its first and last twelfth of rows (where letterbox bars lie), "all" the whole picture;
"metal" prints instead how many pixels of the demo's Metal texture (a blue-tinged grey: red 100 to
165, green 3 to 20 and blue 6 to 30 above red) lie in its middle: the middle third of the columns,
rows from a quarter to a half of the height. An untextured model (plain white or unlit black) has
none. "river" prints how many pixels of the demo map's river (a strong blue: blue at least 150, 80
above red and 60 above green) lie in the picture's centre quarter, where the notebook's map page
draws the map; the yard's ground, walls and soldiers there have none, nor a map drawn untextured.
Read with the standard library alone: 8-bit RGB or RGBA, not interlaced, as the game's snapshots
are written."""
import struct
import sys
import zlib


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG file")
    pos, idat, header = 8, b"", None
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    if header is None:
        raise ValueError(f"{path}: no header")
    width, height, depth, colour, _, _, interlace = header
    channels = {2: 3, 6: 4}.get(colour)
    if depth != 8 or channels is None or interlace != 0:
        raise ValueError(f"{path}: only 8-bit RGB or RGBA pictures without interlace are read")
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        # Unfiltered rows (the game's snapshots write only those) need no work.
        for i in range(stride if kind != 0 else 0):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            upleft = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - upleft
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - upleft)
                pred = left if pa <= pb and pa <= pc else (up if pb <= pc else upleft)
                line[i] = (line[i] + pred) & 0xFF
            elif kind != 0:
                raise ValueError(f"{path}: row {y} has unknown filter {kind}")
        rows.append(line)
        previous = line
    return width, height, channels, rows


def main():
    if len(sys.argv) not in (2, 3):
        print("usage: brightness.py FILE.png [lower|top|bottom|all|metal|river]", file=sys.stderr)
        return 2
    width, height, channels, rows = read_png(sys.argv[1])
    part = sys.argv[2] if len(sys.argv) == 3 else "lower"
    if part == "river":
        columns = range(width // 2 * channels, 3 * width // 4 * channels, channels)
        print(sum(1 for line in rows[height // 3:2 * height // 3] for x in columns
                  if line[x + 2] >= 150 and line[x + 2] - line[x] >= 80 and line[x + 2] - line[x + 1] >= 60))
        return 0
    if part == "metal":
        columns = range(width // 3 * channels, 2 * width // 3 * channels, channels)
        print(sum(1 for line in rows[height // 4:height // 2] for x in columns
                  if 100 <= line[x] <= 165 and 3 <= line[x + 1] - line[x] <= 20 and 6 <= line[x + 2] - line[x] <= 30))
        return 0
    band = max(1, height // 12)
    chosen = {"lower": rows[height // 3:], "top": rows[:band], "bottom": rows[height - band:], "all": rows}.get(part)
    if chosen is None:
        print(f"brightness.py: no part {part}", file=sys.stderr)
        return 2
    total, count = 0, 0
    for line in chosen:
        for x in range(0, width * channels, channels):
            total += line[x] + line[x + 1] + line[x + 2]
            count += 3
    print(f"{total / count:.1f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
