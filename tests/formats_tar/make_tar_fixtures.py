#!/usr/bin/env python3
"""Writes TAR archives with Python's tarfile in its GNU, pax and ustar formats, and beside each one the
listing that tarfile itself reads back from it, one member a line:

    <kind> <size> <mtime> <name as hex> <data as hex>

kind is f (type "0" or a zero byte), d (type "5") or o (anything else); data only for f. Folder names
keep no trailing slash. Usage: make_tar_fixtures.py OUTPUT_FOLDER
"""
import io
import os
import sys
import tarfile

MTIME = 1_600_000_000


def payload(size, seed):
    state = seed
    out = bytearray()
    while len(out) < size:
        state = (state * 6364136223846793005 + 1442695040888963407) % (1 << 64)
        out.append(state >> 56)
    return bytes(out)


def member(name, kind=tarfile.REGTYPE, data=b"", mtime=MTIME, **extra):
    info = tarfile.TarInfo(name)
    info.type = kind
    info.mtime = mtime
    info.mode = 0o755 if kind == tarfile.DIRTYPE else 0o644
    for key, value in extra.items():
        setattr(info, key, value)
    if kind in (tarfile.REGTYPE, tarfile.AREGTYPE, tarfile.CONTTYPE):
        info.size = len(data)
        return info, io.BytesIO(data)
    return info, None


LONG = "deep/" + "a" * 70 + "/" + "b" * 80 + ".txt"  # 160 bytes: prefix in ustar, a record in GNU and pax


def members(fmt):
    items = [
        member("top.txt", data=b"hello\n"),
        member("dir", tarfile.DIRTYPE),
        member("dir/inner.bin", data=payload(70001, 1), mtime=MTIME + 1),
        member("dir/empty"),
        member(LONG, data=b"long name\n"),
        member("link", tarfile.SYMTYPE, linkname="top.txt"),
        member("hard", tarfile.LNKTYPE, linkname="top.txt"),
        member("fifo", tarfile.FIFOTYPE),
        member("chr", tarfile.CHRTYPE, devmajor=1, devminor=3),
        member("blk", tarfile.BLKTYPE, devmajor=7, devminor=0),
        member("cont.bin", tarfile.CONTTYPE, data=payload(1000, 2)),
        member("\u0456\u043c'\u044f.txt", data="текст".encode()),
        member("after.txt", data=b"after the special entries\n"),
    ]
    if fmt == tarfile.GNU_FORMAT:
        # Too large for eleven octal digits: GNU writes it in base-256.
        items.append(member("future.txt", data=b"x", mtime=8**11 + 5))
        items.append(member("dir2/" + "c" * 150, data=b"long GNU name\n"))
    if fmt == tarfile.PAX_FORMAT:
        items.append(member("dir2/" + "c" * 150, data=b"long pax name\n"))
    return items


def write_listing(archive, out):
    with tarfile.open(archive) as tar, open(out, "w") as listing:
        for m in tar:
            if m.type in (tarfile.REGTYPE, tarfile.AREGTYPE):
                kind, data = "f", tar.extractfile(m).read()
            elif m.type == tarfile.DIRTYPE:
                kind, data = "d", b""
            else:
                kind, data = "o", b""
            name = m.name.encode("utf-8", "surrogateescape")
            listing.write(f"{kind} {m.size} {int(m.mtime)} {name.hex()} {data.hex()}\n")


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    formats = {"gnu": tarfile.GNU_FORMAT, "pax": tarfile.PAX_FORMAT, "ustar": tarfile.USTAR_FORMAT}
    for label, fmt in formats.items():
        path = os.path.join(out, label + ".tar")
        # The pax archive also starts with a global header, which a reader passes over.
        headers = {"comment": "made for the reader tests"} if fmt == tarfile.PAX_FORMAT else None
        with tarfile.open(path, "w", format=fmt, pax_headers=headers) as tar:
            for info, data in members(fmt):
                tar.addfile(info, data)
        write_listing(path, path + ".list")


if __name__ == "__main__":
    main()
