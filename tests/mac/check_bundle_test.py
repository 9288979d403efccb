#!/usr/bin/env python3
"""check_bundle.py on the built bundle and on copies of it broken one way each: a
check that only ever sees a good bundle must still be shown to fail on a bad one,
and for the right reason.

    check_bundle_test.py BUNDLE WINDOWS_LIST STUBS [unittest options]
"""
import os
import plistlib
import shutil
import struct
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_bundle import bundle_problems  # noqa: E402

BUNDLE = WINDOWS_LIST = STUBS = ""
EXECUTABLE = "Contents/MacOS/Thimbleroute"
RESOURCES = "Contents/Resources/Thimbleroute.rsrc"
CPU = {"x86_64": 0x01000007, "arm64": 0x0100000C}
LC_SYMTAB, LC_VERSION_MIN_MACOSX, LC_BUILD_VERSION = 0x2, 0x24, 0x32
LC_DYLD_INFO_ONLY, LC_CODE_SIGNATURE = 0x80000022, 0x1D


# ------------------------------------------------------------------ editing the copy


class Copy:
    """The bundle's files, read and written by path inside the copy."""

    def __init__(self, root):
        self.root = root

    def path(self, relative):
        return os.path.join(self.root, relative)

    def read(self, relative):
        with open(self.path(relative), "rb") as f:
            return bytearray(f.read())

    def write(self, relative, data):
        with open(self.path(relative), "wb") as f:
            f.write(data)


def slices(data):
    """{arch: offset} of the universal file's slices (fat header, big-endian)."""
    count = struct.unpack_from(">I", data, 4)[0]
    found = {}
    for i in range(count):
        cpu, _, offset, _, _ = struct.unpack_from(">IIIII", data, 8 + 20 * i)
        found[next(a for a, c in CPU.items() if c == cpu)] = offset
    return found


def load_command(data, base, wanted):
    """Offset of the slice's first load command of type `wanted`."""
    ncmds = struct.unpack_from("<I", data, base + 16)[0]
    at = base + 32
    for _ in range(ncmds):
        cmd, size = struct.unpack_from("<II", data, at)
        if cmd == wanted:
            return at
        at += size
    raise LookupError(f"no load command {wanted:#x}")


def replace_all(data, old, new):
    assert len(old) == len(new) and old in data
    return bytearray(bytes(data).replace(old, new))


def in_region(data, start, size, old, new):
    """`old` replaced by `new` between start and start + size only."""
    region = bytes(data[start:start + size])
    assert old in region
    data[start:start + size] = region.replace(old, new)
    return data


def edit_executable(edit):
    def apply(copy):
        data = copy.read(EXECUTABLE)
        copy.write(EXECUTABLE, edit(data, slices(data)) or data)
    return apply


def edit_file(relative, edit):
    def apply(copy):
        data = copy.read(relative)
        copy.write(relative, edit(data) or data)
    return apply


def edit_info(**changes):
    def apply(copy):
        with open(copy.path("Contents/Info.plist"), "rb") as f:
            info = plistlib.load(f)
        info.update(changes)
        with open(copy.path("Contents/Info.plist"), "wb") as f:
            plistlib.dump(info, f)
    return apply


def set_u32(data, at, value, order="<"):
    struct.pack_into(order + "I", data, at, value)
    return data


def cpu_type(data, s):
    return set_u32(data, s["x86_64"] + 4, 0x01000012)  # 64-bit PowerPC


def file_type(data, s):
    return set_u32(data, s["arm64"] + 12, 6)  # MH_DYLIB


def intel_minimum(data, s):
    at = load_command(data, s["x86_64"], LC_VERSION_MIN_MACOSX)
    return set_u32(data, at + 8, (10 << 16) | (9 << 8))  # 10.9


def arm_platform(data, s):
    at = load_command(data, s["arm64"], LC_BUILD_VERSION)
    return set_u32(data, at + 8, 2)  # iOS


def thread_locals(data, s):
    flags = struct.unpack_from("<I", data, s["x86_64"] + 24)[0]
    return set_u32(data, s["x86_64"] + 24, flags | 0x800000)


def symbol_table_export(data, s):
    at = load_command(data, s["arm64"], LC_SYMTAB)
    _, _, _, _, stroff, strsize = struct.unpack_from("<IIIIII", data, at)
    return in_region(data, s["arm64"] + stroff, strsize, b"_EntryPointFunc", b"_EntryPointFunx")


def trie_export(data, s):
    at = load_command(data, s["x86_64"], LC_DYLD_INFO_ONLY)
    export_off, export_size = struct.unpack_from("<II", data, at + 40)
    return in_region(data, s["x86_64"] + export_off, export_size, b"EntryPointFunc", b"EntryPointFunx")


def lazy_bound_import(data, s):
    at = load_command(data, s["x86_64"], LC_DYLD_INFO_ONLY)
    lazy_off, lazy_size = struct.unpack_from("<II", data, at + 32)
    return in_region(data, s["x86_64"] + lazy_off, lazy_size, b"_atan2", b"_atan3")


def import_library(data, s):
    """__ZTIi's library ordinal in the arm64 symbol table, from libc++ (2) to libSystem (1)."""
    at = load_command(data, s["arm64"], LC_SYMTAB)
    symoff, nsyms, stroff, _ = struct.unpack_from("<IIII", data, at + 8)
    base = s["arm64"]
    for i in range(nsyms):
        entry = base + symoff + 16 * i
        strx = struct.unpack_from("<I", data, entry)[0]
        name = bytes(data[base + stroff + strx:]).split(b"\0", 1)[0]
        if name == b"__ZTIi":
            struct.pack_into("<H", data, entry + 6, 1 << 8)
            return data
    raise LookupError("no __ZTIi")


def code_byte(data, s):
    at = s["arm64"] + 0x1000 + 0x200  # inside __text, past the headers' page
    data[at] ^= 0xFF
    return data


def signature_magic(data, s):
    at = load_command(data, s["x86_64"], LC_CODE_SIGNATURE)
    dataoff = struct.unpack_from("<I", data, at + 8)[0]
    return set_u32(data, s["x86_64"] + dataoff, 0xFADE0CC1, ">")


def thin_file(copy):
    """The Intel slice alone, cut out of the universal file."""
    data = copy.read(EXECUTABLE)
    count = struct.unpack_from(">I", data, 4)[0]
    for i in range(count):
        cpu, _, offset, size, _ = struct.unpack_from(">IIIII", data, 8 + 20 * i)
        if cpu == CPU["x86_64"]:
            copy.write(EXECUTABLE, data[offset:offset + size])


def no_run_bit(copy):
    os.chmod(copy.path(EXECUTABLE), 0o644)


def rename(old, new):
    return lambda copy: os.rename(copy.path(old), copy.path(new))


MAC_LIST_AT = 256 + 4  # the one resource's data, after its length word


# (case, how the copy is broken, what some problem must mention)
CASES = [
    ("the slices' architectures", edit_executable(cpu_type), ["not one x86_64 and one arm64"]),
    ("a dynamic library, not a bundle", edit_executable(file_type), ["arm64: file type 6"]),
    ("the Intel slice's minimum system", edit_executable(intel_minimum),
     ["x86_64: minimum macOS 10.9.0, not 10.13.0"]),
    ("the Apple silicon slice built for iOS", edit_executable(arm_platform),
     ["arm64: minimum macOS none for macOS"]),
    ("thread-local variables", edit_executable(thread_locals), ["x86_64: has thread-local variables"]),
    ("the symbol table's export", edit_executable(symbol_table_export),
     ["arm64: the symbol table exports ['_EntryPointFunx']"]),
    ("the export trie's export", edit_executable(trie_export),
     ["x86_64: the export trie exports ['_EntryPointFunx']"]),
    ("an import only the lazy bind information names", edit_executable(lazy_bound_import),
     ["x86_64: imports _atan3 from /usr/lib/libSystem.B.dylib, not in its stub"]),
    ("an import from the wrong library", edit_executable(import_library),
     ["arm64: imports __ZTIi from /usr/lib/libSystem.B.dylib, not in its stub"]),
    ("a library with no stub",
     edit_executable(lambda d, s: replace_all(d, b"/usr/lib/libc++.1.dylib", b"/usr/lib/libc++.2.dylib")),
     ["links /usr/lib/libc++.2.dylib, which has no stub", "__ZTIi from /usr/lib/libc++.2.dylib"]),
    ("a changed byte of code", edit_executable(code_byte), ["arm64: page 1's hash does not match"]),
    ("a broken signature", edit_executable(signature_magic), ["x86_64: the code signature is not an"]),
    ("one slice alone", thin_file, ["not a universal file"]),
    ("no run bit", no_run_bit, ["no run bit"]),
    ("Info.plist that does not parse", edit_file("Contents/Info.plist", lambda d: d[:40]), ["Info.plist:"]),
    ("another executable name", edit_info(CFBundleExecutable="Other"),
     ["CFBundleExecutable is 'Other'", "Contents/MacOS holds ['Thimbleroute'], not 'Other'"]),
    ("another package type", edit_info(CFBundlePackageType="BNDL"),
     ["CFBundlePackageType is 'BNDL'", "PkgInfo holds b'eFKTFXTC', Info.plist says b'BNDLFXTC'"]),
    ("PkgInfo with another creator", edit_file("Contents/PkgInfo", lambda d: bytearray(b"eFKT8BIM")),
     ["PkgInfo holds b'eFKT8BIM'"]),
    ("a minimum system the slices do not keep", edit_info(LSMinimumSystemVersion="10.12"),
     ["LSMinimumSystemVersion is '10.12'"]),
    ("a version the property list does not give", edit_info(CFBundleVersion="1.0.1"),
     ["CFBundleVersion is '1.0.1', the property list says 1.0.0"]),
    ("no bundle identifier", edit_info(CFBundleIdentifier=""), ["no CFBundleIdentifier"]),
    ("a resource file named for another executable",
     rename(RESOURCES, "Contents/Resources/Other.rsrc"), ["Contents/Resources holds ['Other.rsrc']"]),
    ("resource data not at 256", edit_file(RESOURCES, lambda d: set_u32(d, 0, 0x101, ">")),
     ["data at 257, not at 256"]),
    ("another resource type", edit_file(RESOURCES, lambda d: replace_all(d, b"PiPL", b"PIPL")),
     ["holds {'PIPL': [16000]}"]),
    ("another resource id", edit_file(RESOURCES, lambda d: replace_all(d, b"\x3e\x80\xff\xff", b"\x3e\x81\xff\xff")),
     ["holds {'PiPL': [16001]}"]),
    ("a property's value", edit_file(RESOURCES, lambda d: replace_all(d, b"Nemblo", b"Nembla")),
     ["catg is 'Nembla', the Windows list's 'Nemblo'"]),
    ("a Windows-style padded length",
     edit_file(RESOURCES, lambda d: replace_all(d, b"name\0\0\0\0\0\0\0\x0d", b"name\0\0\0\0\0\0\0\x10")),
     ["property name: length 16 for a 12-character string"]),
    ("a little-endian count",
     edit_file(RESOURCES, lambda d: set_u32(d, MAC_LIST_AT + 4, 13, "<")), ["the Mac property list:"]),
    ("an entry key for another slice", edit_file(RESOURCES, lambda d: replace_all(d, b"ma64", b"ma32")),
     ["the Mac property list holds ['kind', 'name', 'catg', 'mi64', 'ma32'"]),
    ("the Windows list's version word instead of the Mac's",
     edit_file(RESOURCES, lambda d: replace_all(d, b"eVER\0\0\0\0\0\0\0\x04\0\x08\x06\x01",
                                                b"eVER\0\0\0\0\0\0\0\x04\x01\x06\x08\0")),
     ["eVER is 17172480, the Windows list's 525825"]),
]


class BundleCheckTest(unittest.TestCase):
    def problems(self, breaking=None):
        with tempfile.TemporaryDirectory() as tmp:
            copy = os.path.join(tmp, os.path.basename(os.path.normpath(BUNDLE)))
            shutil.copytree(BUNDLE, copy)
            if breaking:
                breaking(Copy(copy))
            return bundle_problems(copy, WINDOWS_LIST, STUBS)

    def test_the_bundle_as_built_passes(self):
        self.assertEqual(self.problems(), [])

    def test_each_broken_copy_fails_for_its_reason(self):
        for case, breaking, mentioned in CASES:
            with self.subTest(case):
                problems = self.problems(breaking)
                for text in mentioned:
                    self.assertTrue(any(text in p for p in problems), f"{text!r} not in {problems}")


if __name__ == "__main__":
    BUNDLE, WINDOWS_LIST, STUBS = sys.argv[1:4]
    unittest.main(argv=sys.argv[:1] + sys.argv[4:], verbosity=2)
