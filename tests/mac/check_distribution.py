#!/usr/bin/env python3
"""Checks the download a Mac user gets, as ./run mac writes it.

    check_distribution.py ARCHIVE WINDOWS_LIST STUBS

The archive holds one folder with the bundle and an install text, every entry
with the fixed date (and no other time, so that the same bundle gives the same
archive) and Unix permissions; the bundle, unpacked with those
permissions as macOS's Archive Utility unpacks it, passes every check of
check_bundle.py (WINDOWS_LIST and STUBS are its); the install text gives where
the bundle goes, the commands that clear the quarantine and sign it again, and
the executable's SHA-256. Prints every problem found and exits 1 if there is any.
"""
import hashlib
import os
import struct
import sys
import tempfile
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_bundle import bundle_problems, run_check  # noqa: E402

BUNDLE = "Thimbleroute.plugin"
EXECUTABLE = f"{BUNDLE}/Contents/MacOS/Thimbleroute"
FILES = ["INSTALL.txt", f"{BUNDLE}/Contents/Info.plist", f"{BUNDLE}/Contents/PkgInfo",
         f"{BUNDLE}/Contents/Resources/Thimbleroute.rsrc", EXECUTABLE]
FIXED_DATE = (2000, 1, 1, 0, 0, 0)
FIXED_TIME = 946684800  # the same, in Unix time
EXTENDED_TIMESTAMP = 0x5455  # the extra field of Unix times (modified, accessed, created)
UNIX = 3  # the system a zip entry's external attributes are for
INSTALL_TEXT_HOLDS = [
    "Plug-ins",
    "/Library/Application Support/Adobe/Common/Plug-ins/7.0/MediaCore/",
    f"xattr -dr com.apple.quarantine {BUNDLE}\n",
    f"codesign --force --deep --sign - {BUNDLE}\n",
]


def extra_times(extra):
    """The Unix times an entry's extra fields carry."""
    times, at = [], 0
    while at + 4 <= len(extra):
        field, size = struct.unpack_from("<HH", extra, at)
        if field == EXTENDED_TIMESTAMP and size >= 1:
            count = (size - 1) // 4
            times += struct.unpack_from(f"<{count}I", extra, at + 5)
        at += 4 + size
    return times


def distribution_problems(archive, windows_list, stubs):
    problems = []
    with zipfile.ZipFile(archive) as z:
        entries = z.infolist()
        roots = {e.filename.split("/")[0] for e in entries}
        if len(roots) != 1:
            return [f"the archive holds {sorted(roots)}, not one folder"]
        root = roots.pop()
        files = sorted(e.filename[len(root) + 1:] for e in entries if not e.is_dir())
        if files != sorted(FILES):
            problems.append(f"the archive's files are {files}")
        for e in entries:
            if e.date_time != FIXED_DATE or any(t != FIXED_TIME for t in extra_times(e.extra)):
                problems.append(f"{e.filename} is dated {e.date_time} {extra_times(e.extra)}, "
                                f"not {FIXED_DATE} alone")
            if e.create_system != UNIX or not e.external_attr >> 16:
                problems.append(f"{e.filename} carries no Unix permissions")

        with tempfile.TemporaryDirectory() as tmp:
            for e in entries:
                z.extract(e, tmp)
                mode = (e.external_attr >> 16) & 0o777
                if mode and not e.is_dir():
                    os.chmod(os.path.join(tmp, e.filename), mode)
            bundle = os.path.join(tmp, root, BUNDLE)
            if os.path.isdir(bundle):
                problems += [f"unpacked: {p}" for p in bundle_problems(bundle, windows_list, stubs)]
            executable = os.path.join(tmp, root, EXECUTABLE)
            text_path = os.path.join(tmp, root, "INSTALL.txt")
            if not os.path.exists(executable) or not os.path.exists(text_path):
                return problems
            with open(executable, "rb") as f:
                digest = hashlib.sha256(f.read()).hexdigest()
            with open(text_path, "rb") as f:
                text = f.read().decode("utf-8")
    if "\r" in text:
        problems.append("INSTALL.txt has Windows line ends")
    for wanted in INSTALL_TEXT_HOLDS + [digest]:
        if wanted not in text:
            problems.append(f"INSTALL.txt does not give {wanted.strip()!r}")
    return problems


if __name__ == "__main__":
    sys.exit(run_check(distribution_problems, __doc__, sys.argv))
