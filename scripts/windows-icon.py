#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Packs the icon renders (resources/icons/corrodat-N.png) into the Windows
# icon resources/windows/corrodat.ico: one PNG-compressed image per size,
# as Windows Vista and later read them. Run after scripts/render-icon.sh.
import pathlib
import struct

root = pathlib.Path(__file__).resolve().parent.parent
sizes = [16, 24, 32, 48, 64, 128, 256]
images = [(root / f"resources/icons/corrodat-{n}.png").read_bytes() for n in sizes]
head = struct.pack("<HHH", 0, 1, len(images))
offset = len(head) + 16 * len(images)
entries = b""
for n, data in zip(sizes, images):
    entries += struct.pack("<BBBBHHII", n % 256, n % 256, 0, 0, 1, 32, len(data), offset)
    offset += len(data)
(root / "resources/windows/corrodat.ico").write_bytes(head + entries + b"".join(images))
