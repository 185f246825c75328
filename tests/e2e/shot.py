#!/usr/bin/env python3
"""Reads a screenshot (binary PPM, as grim -t ppm writes it).

  shot.py hash SHOT.ppm   the hash maze-render --hash gives a frame equal to
                          the screenshot, or "black" when it is all black
  shot.py box SHOT.ppm    "W H left top right bottom" (right and bottom
                          exclusive) of what is not black, or "black"
  shot.py colours SHOT.ppm  1 when the screenshot is one colour all over,
                          otherwise 2
  shot.py paper SHOT.ppm  "left top right bottom inked" of the white paper of
                          a message box (white runs of 40 pixels, 4 rows
                          high: no maze wall is that thick) and the number of
                          dark pixels (text) inside it, or "none"
  shot.py nested A.ppm B.ppm  "nested" when the white (wall) pixels of one
                          screenshot are all white in the other as well, as
                          two moments of the same maze's making are (walls are
                          only added), otherwise "apart"

The hash lays the picture out as the engine stores a frame: rows bottom-up,
pixels blue, green, red, each row padded to a multiple of 4 bytes; it is
64-bit FNV-1a over those bytes, printed as 16 hexadecimal digits.
"""
import sys


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields = []
    pos = 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos) + 1
            continue
        end = pos
        while end < len(data) and not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    if fields[0] != b"P6" or int(fields[3]) != 255:
        sys.exit("shot.py: %s is not an 8-bit binary PPM" % path)
    width, height = int(fields[1]), int(fields[2])
    pixels = data[pos + 1:pos + 1 + width * height * 3]
    if len(pixels) != width * height * 3:
        sys.exit("shot.py: %s is cut short" % path)
    return width, height, pixels


def frame_hash(width, height, pixels):
    padding = b"\0" * ((4 - width * 3 % 4) % 4)
    rows = []
    for y in range(height - 1, -1, -1):
        rgb = bytearray(pixels[y * width * 3:(y + 1) * width * 3])
        rgb[0::3], rgb[2::3] = rgb[2::3], rgb[0::3]  # red and blue change places
        rows.append(bytes(rgb) + padding)
    value = 0xcbf29ce484222325
    for byte in b"".join(rows):
        value = ((value ^ byte) * 0x100000001b3) & 0xffffffffffffffff
    return "%016x" % value


def lit_box(width, height, pixels):
    stride = width * 3
    lit_rows = [y for y in range(height) if pixels[y * stride:(y + 1) * stride].strip(b"\0")]
    if not lit_rows:
        return None
    left, right = width, 0
    for y in lit_rows:
        row = pixels[y * stride:(y + 1) * stride]
        first = len(row) - len(row.lstrip(b"\0"))
        last = len(row.rstrip(b"\0")) - 1
        left = min(left, first // 3)
        right = max(right, last // 3 + 1)
    return left, lit_rows[0], right, lit_rows[-1] + 1


def paper(width, height, pixels):
    stride = width * 3
    rows = [int.from_bytes(pixels[y * stride:(y + 1) * stride], "big") for y in range(height)]
    run = b"\xff" * 120
    left, top, right, bottom = width, None, 0, None
    for y in range(height - 3):
        both = (rows[y] & rows[y + 1] & rows[y + 2] & rows[y + 3]).to_bytes(stride, "big")
        start = both.find(run)
        if start < 0:
            continue
        end = both.rfind(run) + len(run)
        left, right = min(left, start // 3), max(right, end // 3)
        top = y if top is None else top
        bottom = y + 4
    if top is None:
        return None
    inked = 0
    for y in range(top, bottom):
        row = pixels[y * stride + left * 3:y * stride + right * 3]
        inked += sum(1 for i in range(0, len(row), 3) if max(row[i:i + 3]) < 96)
    return left, top, right, bottom, inked


def white(pixels):
    return {i for i in range(0, len(pixels), 3) if pixels[i:i + 3] == b"\xff\xff\xff"}


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "nested":
        a = read_ppm(sys.argv[2])
        b = read_ppm(sys.argv[3])
        if a[:2] != b[:2]:
            print("apart")
            return
        walls_a, walls_b = white(a[2]), white(b[2])
        print("nested" if walls_a <= walls_b or walls_b <= walls_a else "apart")
        return
    if len(sys.argv) != 3 or sys.argv[1] not in ("hash", "box", "colours", "paper"):
        sys.exit(__doc__)
    width, height, pixels = read_ppm(sys.argv[2])
    if sys.argv[1] == "paper":
        found = paper(width, height, pixels)
        print("none" if found is None else " ".join(map(str, found)))
        return
    if sys.argv[1] == "colours":
        print(1 if pixels == pixels[:3] * (width * height) else 2)
        return
    box = lit_box(width, height, pixels)
    if box is None:
        print("black")
    elif sys.argv[1] == "hash":
        print(frame_hash(width, height, pixels))
    else:
        print(width, height, *box)


if __name__ == "__main__":
    main()
