#!/usr/bin/env python3
"""Writes a download's zip archive the same way every time.

    zip_download.py STAGE FOLDER ARCHIVE

ARCHIVE holds STAGE/FOLDER and everything below it, in name order, every entry
dated 2000-01-01 00:00 with its Unix permissions (a bundle's executable keeps its
run bit) and nothing else: no access or change times, no owners, which would
make two archives of the same files differ.
"""
import os
import stat
import sys
import zipfile

FIXED_DATE = (2000, 1, 1, 0, 0, 0)
UNIX = 3


def entry(name, mode):
    info = zipfile.ZipInfo(name, FIXED_DATE)
    info.create_system = UNIX
    info.external_attr = mode << 16
    if stat.S_ISDIR(mode):
        info.external_attr |= 0x10  # the MS-DOS directory flag, for unzippers that read only it
    else:
        info.compress_type = zipfile.ZIP_DEFLATED
    return info


def main(stage, folder, archive):
    with zipfile.ZipFile(archive, "w") as out:
        for root, dirs, files in os.walk(os.path.join(stage, folder)):
            dirs.sort()
            relative = os.path.relpath(root, stage)
            out.writestr(entry(relative + "/", os.stat(root).st_mode), b"")
            for name in sorted(files):
                path = os.path.join(root, name)
                with open(path, "rb") as f:
                    out.writestr(entry(f"{relative}/{name}", os.stat(path).st_mode), f.read())


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__.split("\n\n")[1])
    main(*sys.argv[1:])
