#!/usr/bin/env python3
"""check_distribution.py on the archive as built and on copies of it broken one way
each, rewritten entry by entry.

    check_distribution_test.py ARCHIVE WINDOWS_LIST STUBS [unittest options]
"""
import hashlib
import os
import struct
import sys
import tempfile
import unittest
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_distribution import EXECUTABLE, distribution_problems  # noqa: E402

ARCHIVE = WINDOWS_LIST = STUBS = ""


def rewritten(source, target, change):
    """target: source's entries, each passed through change(info, data), which
    returns the entries to write in its place."""
    with zipfile.ZipFile(source) as src, zipfile.ZipFile(target, "w") as out:
        for info in src.infolist():
            for new_info, data in change(info, src.read(info)):
                out.writestr(new_info, data)


def entry(name_ends, edit):
    """Applies edit(info, data) to the entries whose names end so; keeps the rest."""
    def change(info, data):
        if info.filename.endswith(name_ends):
            return edit(info, data)
        return [(info, data)]
    return change


def with_mode(mode):
    def edit(info, data):
        info.external_attr = mode << 16
        return [(info, data)]
    return edit


def with_date(info, data):
    info.date_time = (2026, 12, 13, 6, 0, 0)
    return [(info, data)]


def with_access_time(info, data):
    """The extended-timestamp field cmake -E tar writes: modified at the fixed time,
    accessed and changed when the archive was made."""
    info.extra = struct.pack("<HHBIII", 0x5455, 13, 7, 946684800, 1797145200, 1797145200)
    return [(info, data)]


def from_another_system(info, data):
    info.create_system = 0
    info.external_attr = 0
    return [(info, data)]


def text(edit):
    return lambda info, data: [(info, edit(data.decode()).encode())]


def flipped_byte(info, data):
    data = bytearray(data)
    data[0x1200] ^= 0xFF  # the Intel slice starts at 0x1000
    return [(info, bytes(data))]


def beside(name):
    def edit(info, data):
        extra = zipfile.ZipInfo(info.filename.rsplit("/", 1)[0] + "/" + name, info.date_time)
        extra.create_system, extra.external_attr = 3, 0o100644 << 16
        return [(info, data), (extra, b"")]
    return edit


def another_folder(info, data):
    other = zipfile.ZipInfo("Other/" + info.filename.split("/", 1)[1], info.date_time)
    other.create_system, other.external_attr = info.create_system, info.external_attr
    return [(info, data), (other, data)] if info.filename.endswith("INSTALL.txt") else [(info, data)]


def executable_sum():
    with zipfile.ZipFile(ARCHIVE) as z:
        root = z.namelist()[0].split("/")[0]
        return hashlib.sha256(z.read(f"{root}/{EXECUTABLE}")).hexdigest()


# (case, how the archive is rewritten, what some problem must mention: a text, or
# a function that gives it from the archive as built)
CASES = [
    ("the executable's run bit dropped", entry("MacOS/Thimbleroute", with_mode(0o100644)),
     ["unpacked: Thimbleroute may not be run"]),
    ("an entry dated when it was made", entry("PkgInfo", with_date), ["PkgInfo is dated (2026"]),
    ("an entry that keeps when it was read", entry("Info.plist", with_access_time),
     ["Info.plist is dated (2000, 1, 1, 0, 0, 0) [946684800, 1797145200, 1797145200]"]),
    ("entries without Unix permissions", entry("Thimbleroute", from_another_system),
     ["Contents/MacOS/Thimbleroute carries no Unix permissions"]),
    ("a changed byte of code", entry("MacOS/Thimbleroute", flipped_byte),
     ["unpacked: x86_64: page 0's hash does not match"]),
    ("another sum in the install text",
     entry("INSTALL.txt", text(lambda t: t.replace(executable_sum(), "0" * 64))), [executable_sum]),
    ("no quarantine command",
     entry("INSTALL.txt", text(lambda t: t.replace("xattr -dr com.apple.quarantine", "xattr -d"))),
     ["does not give 'xattr -dr com.apple.quarantine Thimbleroute.plugin'"]),
    ("no signing command",
     entry("INSTALL.txt", text(lambda t: t.replace("--deep ", ""))),
     ["does not give 'codesign --force --deep --sign - Thimbleroute.plugin'"]),
    ("no shared plug-in folder",
     entry("INSTALL.txt", text(lambda t: t.replace("/Library/Application Support", "/Library"))),
     ["does not give '/Library/Application Support/Adobe/Common/Plug-ins/7.0/MediaCore/'"]),
    ("Windows line ends", entry("INSTALL.txt", text(lambda t: t.replace("\n", "\r\n"))),
     ["Windows line ends"]),
    ("a file more in the bundle", entry("Contents/PkgInfo", beside(".DS_Store")),
     ["the archive's files are"]),
    ("two folders", another_folder, ["not one folder"]),
]


class DistributionCheckTest(unittest.TestCase):
    def test_the_archive_as_built_passes(self):
        self.assertEqual(distribution_problems(ARCHIVE, WINDOWS_LIST, STUBS), [])

    def test_each_broken_copy_fails_for_its_reason(self):
        for case, change, mentioned in CASES:
            with self.subTest(case), tempfile.TemporaryDirectory() as tmp:
                broken = os.path.join(tmp, "broken.zip")
                rewritten(ARCHIVE, broken, change)
                problems = distribution_problems(broken, WINDOWS_LIST, STUBS)
                for wanted in mentioned:
                    wanted = wanted() if callable(wanted) else wanted
                    self.assertTrue(any(wanted in p for p in problems), f"{wanted!r} not in {problems}")


if __name__ == "__main__":
    ARCHIVE, WINDOWS_LIST, STUBS = sys.argv[1:4]
    unittest.main(argv=sys.argv[:1] + sys.argv[4:], verbosity=2)
