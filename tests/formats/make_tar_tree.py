#!/usr/bin/env python3
"""Builds a small tree of folders and files with set modification times, packs it with Python's tarfile
in the GNU and pax formats (tree-gnu.tar, tree-pax.tar), and extracts each archive with tarfile into
python-gnu/ and python-pax/, the trees an extraction must equal.

Usage: make_tar_tree.py OUTPUT_FOLDER
"""
import os
import sys
import tarfile


def payload(size, seed):
    state = seed
    out = bytearray()
    while len(out) < size:
        state = (state * 6364136223846793005 + 1442695040888963407) % (1 << 64)
        out.append(state >> 56)
    return bytes(out)


FILES = {
    "readme.txt": b"a small text\n",
    "empty.bin": b"",
    "docs/one-block.bin": payload(512, 1),
    "docs/block-and-one.bin": payload(513, 2),
    "docs/nested/deeper/last.bin": payload(100_000, 3),
    "docs/nested/deeper/odd.bin": payload(511, 4),
    "\u0442\u0435\u043a\u0441\u0442\u0438/\u0444\u0430\u0439\u043b.txt": "вміст\n".encode(),
    "long/" + "n" * 150 + ".txt": b"a name past the 100 bytes of the header\n",
}
FOLDERS = ["docs", "docs/nested", "docs/nested/deeper", "empty-folder", "\u0442\u0435\u043a\u0441\u0442\u0438", "long"]


def main():
    out = sys.argv[1]
    src = os.path.join(out, "src")
    for folder in FOLDERS:
        os.makedirs(os.path.join(src, folder), exist_ok=True)
    for i, (name, data) in enumerate(sorted(FILES.items())):
        path = os.path.join(src, name)
        with open(path, "wb") as f:
            f.write(data)
        os.utime(path, (1_500_000_000 + i * 1000, 1_500_000_000 + i * 1000))
    for label, fmt in (("gnu", tarfile.GNU_FORMAT), ("pax", tarfile.PAX_FORMAT)):
        archive = os.path.join(out, f"tree-{label}.tar")
        with tarfile.open(archive, "w", format=fmt) as tar:
            for name in sorted(os.listdir(src)):
                tar.add(os.path.join(src, name), arcname=name)
        target = os.path.join(out, f"python-{label}")
        with tarfile.open(archive) as tar:
            if hasattr(tarfile, "data_filter"):
                tar.extractall(target, filter="data")
            else:
                tar.extractall(target)


if __name__ == "__main__":
    main()
