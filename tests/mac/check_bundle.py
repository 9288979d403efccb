#!/usr/bin/env python3
"""Checks the Mac bundle as built, for what macOS and the host rely on before any of
its code runs. The executable is read with macholib, the resource file with
fontTools, Info.plist with plistlib; the rest (the export trie, the bind
information, the code signature, the property list) is decoded here from the file
formats, not by the code that wrote them.

    check_bundle.py BUNDLE WINDOWS_LIST STUBS

BUNDLE is Thimbleroute.plugin; WINDOWS_LIST the 64-bit Windows property list (the
Linux build writes it beside its module), which the Mac list must agree with
property by property; STUBS the folder of the text stubs (.tbd) that are the
import allow-list. Prints every problem found and exits 1 if there is any.

- The bundle: Contents/MacOS/<executable>, Info.plist, PkgInfo and
  Resources/<executable>.rsrc, named alike; the executable may be run.
- Info.plist parses and agrees with PkgInfo, the file names, the slices'
  minimum systems and the property list's version.
- Each slice of the universal executable (x86_64 for macOS 10.13, arm64 for
  macOS 11): its architecture, file type MH_BUNDLE, minimum system, classic
  fixups and no thread-local variables, _EntryPointFunc as the one export (in the
  symbol table and in the export trie the dynamic linker searches), every import
  (symbol table and bind information) from an allowed library and in its stub,
  and the code signature's page hashes recomputed.
- The resource file: one PiPL resource, 16000, decoded property by property (Mac
  form: big-endian, 8-byte header, unpadded lengths) and compared with the
  Windows list (little-endian, 10-byte header, padded lengths), the Windows entry
  property 8664 standing for the Mac's mi64 and ma64.
"""
import hashlib
import os
import plistlib
import stat
import struct
import sys
from xml.parsers.expat import ExpatError

import yaml
from fontTools.misc.macRes import ResourceError, ResourceReader
from macholib import mach_o
from macholib.MachO import MachO
from macholib.SymbolTable import SymbolTable

# Each slice: (CPU type, the minimum macOS it declares).
SLICES = {
    "x86_64": (0x01000007, (10, 13, 0)),
    "arm64": (0x0100000C, (11, 0, 0)),
}
EXPORTS = {"_EntryPointFunc"}
PIPL_TYPE = "PiPL"
PIPL_ID = 16000
WINDOWS_ENTRY_KEY = "8664"
MAC_ENTRY_KEYS = ("mi64", "ma64")
PACKAGE_TYPE = "eFKT"
SIGNATURE = "FXTC"
MH_HAS_TLV_DESCRIPTORS = 0x800000
PLATFORM_MACOS = 1

# How each property's data reads: a four-character code, a length-prefixed string,
# two 16-bit numbers, a 32-bit one, a 16-bit one. (The entry function's name is a
# zero-terminated string on Windows, a length-prefixed one on the Mac.)
PROPERTY_KINDS = {
    "kind": "code", "name": "pascal", "catg": "pascal", "eMNA": "pascal",
    "ePVR": "shorts", "eSVR": "shorts", "eVER": "long", "eGLO": "long", "eGL2": "long",
    "aeFL": "long", "eINF": "short",
}


def version_text(version):
    return ".".join(str(part) for part in version)


def packed_version(value):
    """macOS's xxxx.yy.zz in a 32-bit word."""
    return (value >> 16, (value >> 8) & 0xFF, value & 0xFF)


# ------------------------------------------------------------------ the stubs


class _TbdLoader(yaml.SafeLoader):
    pass


_TbdLoader.add_constructor("!tapi-tbd", lambda loader, node: loader.construct_mapping(node, deep=True))


def read_allow_list(stubs):
    """{install name: {symbol}} from every .tbd in STUBS, for every target listed."""
    allowed = {}
    for name in sorted(os.listdir(stubs)):
        if not name.endswith(".tbd"):
            continue
        with open(os.path.join(stubs, name)) as f:
            stub = yaml.load(f, Loader=_TbdLoader)
        symbols = allowed.setdefault(stub["install-name"], set())
        for export in stub.get("exports", []):
            symbols.update(export.get("symbols", []))
    return allowed


# ------------------------------------------------------------------ Mach-O pieces


def uleb(data, at):
    value = shift = 0
    while True:
        byte = data[at]
        at += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if byte < 0x80:
            return value, at


def cstring(data, at):
    end = data.index(b"\0", at)
    return data[at:end].decode("latin-1"), end + 1


def export_trie_names(trie):
    """Every name the export trie leads to."""
    names = []
    pending = [(0, "")]
    seen = set()
    while pending:
        node, prefix = pending.pop()
        if node in seen or node >= len(trie):
            raise ValueError("the export trie loops or points outside itself")
        seen.add(node)
        terminal, at = uleb(trie, node)
        if terminal:
            names.append(prefix)
        at += terminal
        children = trie[at]
        at += 1
        for _ in range(children):
            edge, at = cstring(trie, at)
            child, at = uleb(trie, at)
            pending.append((child, prefix + edge))
    return names


def bound_symbols(opcodes):
    """(library ordinal, symbol) of every bind the opcodes make."""
    binds = []
    ordinal, symbol, at = 0, None, 0
    while at < len(opcodes):
        opcode, imm = opcodes[at] & 0xF0, opcodes[at] & 0x0F
        at += 1
        if opcode == 0x00:  # done (lazy binding continues past it)
            continue
        if opcode == 0x10:
            ordinal = imm
        elif opcode == 0x20:
            ordinal, at = uleb(opcodes, at)
        elif opcode == 0x30:  # special: 0 this image, -1 the main program, -2 flat lookup
            ordinal = -((16 - imm) & 0xF) if imm else 0
        elif opcode == 0x40:
            symbol, at = cstring(opcodes, at)
        elif opcode == 0x50:
            pass
        elif opcode in (0x60, 0x70, 0x80):  # addend, segment and offset, add address
            _, at = uleb(opcodes, at)
        elif opcode == 0x90 or opcode == 0xB0:
            binds.append((ordinal, symbol))
        elif opcode == 0xA0:
            _, at = uleb(opcodes, at)
            binds.append((ordinal, symbol))
        elif opcode == 0xC0:
            count, at = uleb(opcodes, at)
            _, at = uleb(opcodes, at)
            binds.extend([(ordinal, symbol)] * count)
        else:
            raise ValueError(f"bind opcode {opcode:#x} is not one of the classic ones")
    return binds


def code_signature_problems(name, image, dataoff, datasize, executable):
    """The signature's code directory: ad hoc, SHA-256, and every page hash as
    recomputed from the slice's bytes up to the signature."""
    problems = []
    blob = image[dataoff:dataoff + datasize]
    magic, _, count = struct.unpack_from(">III", blob, 0)
    if magic != 0xFADE0CC0:
        return [f"{name}: the code signature is not an embedded signature (magic {magic:#x})"]
    directories = [offset for slot, offset in
                   (struct.unpack_from(">II", blob, 12 + 8 * i) for i in range(count)) if slot == 0]
    if not directories:
        return [f"{name}: the code signature has no code directory"]
    cd = directories[0]
    (magic, _, _, flags, hash_offset, ident_offset, _, code_slots, code_limit, hash_size,
     hash_type, _, page_shift) = struct.unpack_from(">IIIIIIIIIBBBB", blob, cd)
    if magic != 0xFADE0C02:
        return [f"{name}: the code directory's magic is {magic:#x}"]
    if not flags & 0x2:
        problems.append(f"{name}: the signature is not ad hoc (flags {flags:#x})")
    if hash_type != 2 or hash_size != 32:
        problems.append(f"{name}: the page hashes are not SHA-256 (type {hash_type})")
        return problems
    identifier, _ = cstring(blob, cd + ident_offset)
    if identifier != executable:
        problems.append(f"{name}: the signature's identifier is {identifier!r}, not {executable!r}")
    if code_limit != dataoff:
        problems.append(f"{name}: the signature covers {code_limit} bytes, the code ends at {dataoff}")
    page = 1 << page_shift
    if code_slots != (code_limit + page - 1) // page:
        problems.append(f"{name}: {code_slots} page hashes for {code_limit} bytes")
    for i in range(code_slots):
        stored = blob[cd + hash_offset + 32 * i:cd + hash_offset + 32 * (i + 1)]
        actual = hashlib.sha256(image[i * page:min((i + 1) * page, code_limit)]).digest()
        if stored != actual:
            problems.append(f"{name}: page {i}'s hash does not match its bytes")
    return problems


def minimum_macos(header):
    for lc, cmd, data in header.commands:
        if lc.cmd == mach_o.LC_VERSION_MIN_MACOSX:
            return packed_version(cmd.version)
        if lc.cmd == mach_o.LC_BUILD_VERSION:
            if cmd.platform != PLATFORM_MACOS:
                return None
            return packed_version(cmd.minos)
    return None


def slice_problems(path, data, header, allowed, executable):
    """Everything about one slice; its name is its architecture's."""
    cpu = header.header.cputype
    name = next((arch for arch, (cputype, _) in SLICES.items() if cputype == cpu), f"cpu {cpu:#x}")
    problems = []
    if name not in SLICES:
        return [f"{name}: a slice for an architecture the bundle does not ship"]
    image = data[header.offset:header.offset + header.size]
    if header.header.filetype != mach_o.MH_BUNDLE:
        problems.append(f"{name}: file type {header.header.filetype}, not MH_BUNDLE")
    if header.header.flags & MH_HAS_TLV_DESCRIPTORS:
        problems.append(f"{name}: has thread-local variables")
    minimum = minimum_macos(header)
    if minimum != SLICES[name][1]:
        shown = version_text(minimum) if minimum else "none for macOS"
        problems.append(f"{name}: minimum macOS {shown}, not {version_text(SLICES[name][1])}")

    commands = {}
    libraries = []
    for lc, cmd, extra in header.commands:
        commands.setdefault(lc.cmd, cmd)
        if lc.cmd in (mach_o.LC_LOAD_DYLIB, mach_o.LC_LOAD_WEAK_DYLIB, mach_o.LC_REEXPORT_DYLIB,
                      mach_o.LC_LAZY_LOAD_DYLIB, mach_o.LC_LOAD_UPWARD_DYLIB):
            libraries.append(extra.rstrip(b"\0").decode())
    if mach_o.LC_DYLD_CHAINED_FIXUPS in commands or mach_o.LC_DYLD_EXPORTS_TRIE in commands:
        problems.append(f"{name}: chained fixups, not classic rebase and bind information")
    info = commands.get(mach_o.LC_DYLD_INFO_ONLY) or commands.get(mach_o.LC_DYLD_INFO)
    if info is None:
        return problems + [f"{name}: no rebase and bind information"]

    symbols = SymbolTable(MachO(path), header)
    exported = {n.decode() for _, n in symbols.extdefsyms}
    if exported != EXPORTS:
        problems.append(f"{name}: the symbol table exports {sorted(exported)}")
    trie = image[info.export_off:info.export_off + info.export_size]
    try:
        in_trie = set(export_trie_names(trie)) if trie else set()
    except (ValueError, IndexError) as error:
        in_trie = {f"<{error}>"}
    if in_trie != EXPORTS:
        problems.append(f"{name}: the export trie exports {sorted(in_trie)}")

    for library in libraries:
        if library not in allowed:
            problems.append(f"{name}: links {library}, which has no stub")
    imports = [((s.n_desc >> 8) & 0xFF, n.decode()) for s, n in symbols.undefsyms]
    for off, size in ((info.bind_off, info.bind_size), (info.weak_bind_off, info.weak_bind_size),
                      (info.lazy_bind_off, info.lazy_bind_size)):
        try:
            imports += bound_symbols(image[off:off + size])
        except (ValueError, IndexError) as error:
            problems.append(f"{name}: unreadable bind information ({error})")
    for ordinal, symbol in sorted(set(imports), key=lambda i: (i[1] or "", i[0])):
        if not 1 <= ordinal <= len(libraries):
            problems.append(f"{name}: imports {symbol} from library ordinal {ordinal}, "
                            "not from a library it names")
            continue
        library = libraries[ordinal - 1]
        if symbol not in allowed.get(library, set()):
            problems.append(f"{name}: imports {symbol} from {library}, not in its stub")

    signature = commands.get(mach_o.LC_CODE_SIGNATURE)
    if signature is None:
        problems.append(f"{name}: not signed")
    else:
        try:
            problems += code_signature_problems(name, image, signature.dataoff, signature.datasize,
                                                executable)
        except struct.error:
            problems.append(f"{name}: the code signature is cut short")
    return problems


def executable_problems(path, allowed, executable):
    """Both slices, and nothing but them. Returns (problems, {arch: minimum})."""
    with open(path, "rb") as f:
        data = f.read()
    try:
        macho = MachO(path)
    except Exception as error:  # macholib raises plain ValueErrors and struct errors alike
        return [f"{executable}: not a Mach-O file ({error})"], {}
    problems = []
    if not macho.fat:
        problems.append(f"{executable}: not a universal file")
    arches = [h.header.cputype for h in macho.headers]
    if sorted(arches) != sorted(cpu for cpu, _ in SLICES.values()):
        problems.append(f"{executable}: slices for CPU types {[hex(a) for a in arches]}, "
                        "not one x86_64 and one arm64")
    minimums = {}
    for header in macho.headers:
        problems += slice_problems(path, data, header, allowed, executable)
        minimums[header.header.cputype] = minimum_macos(header)
    return problems, minimums


# ------------------------------------------------------------------ property lists


def read_properties(raw, form):
    """[(key, data)] of a property list in its Windows or Mac form; raises
    ValueError where the bytes break the form."""
    order = "<" if form == "windows" else ">"
    code = (lambda b: b[::-1].decode("latin-1")) if form == "windows" else (lambda b: b.decode("latin-1"))
    if form == "windows":
        reserved, version, count = struct.unpack_from("<HII", raw, 0)
        if reserved != 1:
            raise ValueError(f"reserved word {reserved}, not 1")
        at = 10
    else:
        version, count = struct.unpack_from(">II", raw, 0)
        at = 8
    if version != 0:
        raise ValueError(f"list version {version}, not 0")
    properties = []
    for _ in range(count):
        vendor, key = code(raw[at:at + 4]), code(raw[at + 4:at + 8])
        ident, length = struct.unpack_from(order + "II", raw, at + 8)
        if vendor != "8BIM" or ident != 0:
            raise ValueError(f"property {key}: vendor {vendor!r}, id {ident}")
        at += 16
        data = raw[at:at + length]
        padded = (length + 3) // 4 * 4
        if len(data) != length or any(raw[at + length:at + padded]) or at + padded > len(raw):
            raise ValueError(f"property {key}: cut short or padded with other than zeros")
        properties.append((key, data))
        at += padded
    if at != len(raw):
        raise ValueError(f"{len(raw) - at} bytes after the last property")
    return properties


def property_value(key, data, form):
    """What a property says, the same for both forms."""
    order = "<" if form == "windows" else ">"
    if key in (WINDOWS_ENTRY_KEY,) + MAC_ENTRY_KEYS:
        if form == "windows":
            return data.split(b"\0", 1)[0].decode("latin-1")
        kind = "pascal"
    else:
        kind = PROPERTY_KINDS.get(key)
    if kind == "code":
        return data[::-1].decode("latin-1") if form == "windows" else data.decode("latin-1")
    if kind == "pascal":
        text = data[1:1 + data[0]]
        # The Mac form's length is the data's own: the length byte and the text.
        if form == "mac" and len(data) != 1 + data[0]:
            raise ValueError(f"property {key}: length {len(data)} for a {data[0]}-character string")
        return text.decode("latin-1")
    if kind == "shorts":
        return struct.unpack(order + "HH", data)
    if kind == "long":
        return struct.unpack(order + "I", data)[0]
    if kind == "short":
        return struct.unpack(order + "H", data[:2])[0]
    return bytes(data)  # a property neither list should hold: the key comparison tells


def decoded(properties, form):
    return [(key, property_value(key, data, form)) for key, data in properties]


def property_list_problems(mac_raw, windows_raw):
    try:
        mac = decoded(read_properties(mac_raw, "mac"), "mac")
    except (ValueError, struct.error, IndexError, UnicodeDecodeError) as error:
        return [f"the Mac property list: {error}"], None
    try:
        windows = decoded(read_properties(windows_raw, "windows"), "windows")
    except (ValueError, struct.error, IndexError, UnicodeDecodeError) as error:
        return [f"the Windows property list: {error}"], None
    expected = []
    for key, value in windows:
        expected += [(k, value) for k in MAC_ENTRY_KEYS] if key == WINDOWS_ENTRY_KEY else [(key, value)]
    problems = []
    if [k for k, _ in mac] != [k for k, _ in expected]:
        problems.append(f"the Mac property list holds {[k for k, _ in mac]}, "
                        f"not {[k for k, _ in expected]}")
    for (key, value), (_, wanted) in zip(mac, expected):
        if value != wanted:
            problems.append(f"the Mac property list's {key} is {value!r}, the Windows list's {wanted!r}")
    return problems, dict(mac)


def resource_problems(path, windows_raw):
    """Returns (problems, the Mac list's values by key)."""
    with open(path, "rb") as f:
        raw = f.read()
    data_offset = struct.unpack_from(">I", raw, 0)[0] if len(raw) >= 4 else None
    if data_offset != 256:
        return [f"{os.path.basename(path)}: data at {data_offset}, not at 256"], None
    try:
        reader = ResourceReader(path)
    except (ResourceError, struct.error, IndexError) as error:
        return [f"{os.path.basename(path)}: not a resource file ({error})"], None
    try:
        resources = {rtype: [(r.id, r.data) for r in reader[rtype]] for rtype in reader.keys()}
    finally:
        reader.close()
    if list(resources) != [PIPL_TYPE] or [rid for rid, _ in resources[PIPL_TYPE]] != [PIPL_ID]:
        shown = {t: [rid for rid, _ in rs] for t, rs in resources.items()}
        return [f"{os.path.basename(path)} holds {shown}, not {PIPL_TYPE} {PIPL_ID} alone"], None
    return property_list_problems(resources[PIPL_TYPE][0][1], windows_raw)


# ------------------------------------------------------------------ the bundle


def bundle_problems(bundle, windows_list, stubs):
    problems = []
    contents = os.path.join(bundle, "Contents")
    try:
        with open(os.path.join(contents, "Info.plist"), "rb") as f:
            info = plistlib.load(f)
    except (OSError, plistlib.InvalidFileException, ValueError, ExpatError) as error:
        return [f"Info.plist: {error}"]
    if not isinstance(info, dict):
        return [f"Info.plist holds a {type(info).__name__}, not a dictionary"]
    try:
        with open(os.path.join(contents, "PkgInfo"), "rb") as f:
            pkg_info = f.read()
    except OSError as error:
        return [f"PkgInfo: {error}"]

    executable = info.get("CFBundleExecutable", "")
    stem = os.path.splitext(os.path.basename(os.path.normpath(bundle)))[0]
    wanted = {
        "CFBundleExecutable": stem,
        "CFBundleName": stem,
        "CFBundlePackageType": PACKAGE_TYPE,
        "CFBundleSignature": SIGNATURE,
        "CFBundleInfoDictionaryVersion": "6.0",
    }
    for key, value in wanted.items():
        if info.get(key) != value:
            problems.append(f"Info.plist: {key} is {info.get(key)!r}, not {value!r}")
    for key in ("CFBundleIdentifier", "CFBundleShortVersionString", "CFBundleVersion",
                "LSMinimumSystemVersion"):
        if not isinstance(info.get(key), str) or not info.get(key):
            problems.append(f"Info.plist: no {key}")
    type_and_creator = (str(info.get("CFBundlePackageType")) + str(info.get("CFBundleSignature"))).encode()
    if pkg_info != type_and_creator:
        problems.append(f"PkgInfo holds {pkg_info!r}, Info.plist says {type_and_creator!r}")

    macos = os.path.join(contents, "MacOS")
    found = sorted(os.listdir(macos)) if os.path.isdir(macos) else []
    if found != [executable]:
        return problems + [f"Contents/MacOS holds {found}, not {executable!r} alone"]
    path = os.path.join(macos, executable)
    if not os.stat(path).st_mode & stat.S_IXUSR:
        problems.append(f"{executable} may not be run (no run bit)")
    exe_problems, minimums = executable_problems(path, read_allow_list(stubs), executable)
    problems += exe_problems
    lowest = min((m for m in minimums.values() if m), default=None)
    if lowest and info.get("LSMinimumSystemVersion") not in (version_text(lowest),
                                                             version_text(lowest[:2])):
        problems.append(f"Info.plist: LSMinimumSystemVersion is {info.get('LSMinimumSystemVersion')!r}, "
                        f"the slices run from macOS {version_text(lowest[:2])}")

    resources = os.path.join(contents, "Resources")
    found = sorted(os.listdir(resources)) if os.path.isdir(resources) else []
    if found != [executable + ".rsrc"]:
        return problems + [f"Contents/Resources holds {found}, not {executable + '.rsrc'!r} alone"]
    with open(windows_list, "rb") as f:
        windows_raw = f.read()
    list_problems, values = resource_problems(os.path.join(resources, executable + ".rsrc"), windows_raw)
    problems += list_problems
    if values and "eVER" in values:
        # The host's version word: the major version's low 3 bits in bits 19-21 and
        # its next 4 in 26-29, the minor in 15-18, the bug fix in 11-14.
        word = values["eVER"]
        major = ((word >> 26) & 0xF) << 3 | (word >> 19) & 0x7
        version = f"{major}.{(word >> 15) & 0xF}.{(word >> 11) & 0xF}"
        for key in ("CFBundleShortVersionString", "CFBundleVersion"):
            if info.get(key) != version:
                problems.append(f"Info.plist: {key} is {info.get(key)!r}, the property list says {version}")
    if values and values.get("name") != stem:
        problems.append(f"the property list names the effect {values.get('name')!r}, the bundle is {stem!r}")
    return problems


def run_check(check, doc, argv):
    """The command line of a check taking three paths: prints each problem check()
    finds, then a summary; the exit status is 1 if there is any, 2 on bad usage."""
    if len(argv) != 4:
        print(doc.split("\n\n")[1], file=sys.stderr)
        return 2
    problems = check(*argv[1:4])
    for problem in problems:
        print(problem)
    print(f"{argv[1]}: {'ok' if not problems else f'{len(problems)} problem(s)'}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(run_check(bundle_problems, __doc__, sys.argv))
