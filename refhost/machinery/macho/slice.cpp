/*
 * Turns a Mach-O file's bytes into a checked Slice before anything is mapped. ReadOwnSlice first
 * has OwnSliceBytes pick this process's architecture out of a universal file, or accept a thin
 * one. It then walks the 64-bit header's load commands, filling segments and their sections
 * through ReadSegment, library names through LibraryName, and the dynamic linker's extents from
 * LC_DYLD_INFO. Every offset and size taken from the file is bounds-checked with subtraction, so
 * no sum can wrap, and anything unsupported throws ModuleError through Refuse. The Slice methods
 * then answer lookups over the vectors it filled.
 */
#include "slice.h"

#include <llvm/BinaryFormat/MachO.h>

#include <algorithm>
#include <cstring>

#include "../loaded_code.h"

namespace refhost::macho {

namespace MachO = llvm::MachO;

namespace {

// This process's own architecture: the slice it can run.
#if defined(__x86_64__)
constexpr std::uint32_t OWN_CPU_TYPE = MachO::CPU_TYPE_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t OWN_CPU_TYPE = MachO::CPU_TYPE_ARM64;
#else
#error "The Mach-O loader runs x86_64 or arm64 slices only"
#endif

// The page a slice's segments are aligned to: 4 KiB on x86_64, 16 KiB on arm64.
// The host maps them with its own pages, which divide these.
std::uint64_t PageSize(std::uint32_t cpu_type) {
  // Only the slice's own CPU type reaches this, so any type other than arm64 gets the 4 KiB page.
  return cpu_type == MachO::CPU_TYPE_ARM64 ? 16384 : 4096;
}

[[noreturn]] void Refuse(const std::string& why) { throw ModuleError(why); }

template <typename T>
T Read(std::span<const std::uint8_t> bytes, std::uint64_t at, const char* what) {
  // Testing `at > size` first keeps `size - at` from wrapping: with 10 bytes, a 4-byte read at 8
  // fails because 10 - 8 < 4, and a read at 12 fails on the first test.
  if (at > bytes.size() || bytes.size() - at < sizeof(T)) {
    Refuse(std::string("truncated Mach-O file: ") + what + " at offset " + std::to_string(at) +
           " runs past its end");
  }
  T value;
  std::memcpy(&value, bytes.data() + at, sizeof(T));
  return value;
}

// A 16-byte Mach-O name has no NUL when it fills the field, so strnlen stops at 16 rather than
// reading past it.
std::string Name16(const char (&name)[16]) { return std::string(name, strnlen(name, 16)); }

// arm64e signs its pointers (pointer authentication), which this host neither
// does nor checks: a slice of its own, refused by name.
bool IsArm64e(std::uint32_t cpu_type, std::uint32_t cpu_subtype) {
  // The high subtype bits are capability flags; masking them off lets an arm64e subtype match
  // whatever flags it carries.
  return cpu_type == MachO::CPU_TYPE_ARM64 &&
         (cpu_subtype & ~MachO::CPU_SUBTYPE_MASK) == MachO::CPU_SUBTYPE_ARM64E;
}

std::string ArchitectureName(std::uint32_t cpu_type, std::uint32_t cpu_subtype = 0) {
  if (IsArm64e(cpu_type, cpu_subtype)) return "arm64e";
  switch (cpu_type) {
    case MachO::CPU_TYPE_X86_64: return "x86_64";
    case MachO::CPU_TYPE_ARM64: return "arm64";
    case MachO::CPU_TYPE_ARM64_32: return "arm64_32";
    case MachO::CPU_TYPE_I386: return "i386";
    case MachO::CPU_TYPE_ARM: return "arm";
    case MachO::CPU_TYPE_POWERPC: return "ppc";
    case MachO::CPU_TYPE_POWERPC64: return "ppc64";
  }
  return "CPU type " + std::to_string(cpu_type);
}

// The slice's bytes: the file itself when thin, else the member of this
// process's architecture.
std::vector<std::uint8_t> OwnSliceBytes(std::vector<std::uint8_t> file) {
  const std::string own = ArchitectureName(OWN_CPU_TYPE);
  const auto magic = Read<std::uint32_t>(file, 0, "the magic number");
  // Universal headers are stored big-endian, so a little-endian read sees the swapped magic, and
  // every struct read from them is swapped before use.
  if (magic == MachO::FAT_CIGAM || magic == MachO::FAT_CIGAM_64) {
    auto header = Read<MachO::fat_header>(file, 0, "the universal header");
    MachO::swapStruct(header);
    const bool wide = magic == MachO::FAT_CIGAM_64;
    const std::size_t entry_size = wide ? sizeof(MachO::fat_arch_64) : sizeof(MachO::fat_arch);
    std::vector<std::string> present;
    for (std::uint32_t i = 0; i < header.nfat_arch; ++i) {
      // Entries follow the header back to back; computing in 64 bits keeps a huge nfat_arch from
      // wrapping the offset.
      const std::uint64_t at = sizeof(header) + std::uint64_t{i} * entry_size;
      std::uint32_t cpu = 0;
      std::uint32_t subtype = 0;
      std::uint64_t offset = 0;
      std::uint64_t size = 0;
      if (wide) {
        auto arch = Read<MachO::fat_arch_64>(file, at, "a universal file's slice entry");
        MachO::swapStruct(arch);
        cpu = arch.cputype, subtype = arch.cpusubtype, offset = arch.offset, size = arch.size;
      } else {
        auto arch = Read<MachO::fat_arch>(file, at, "a universal file's slice entry");
        MachO::swapStruct(arch);
        cpu = arch.cputype, subtype = arch.cpusubtype, offset = arch.offset, size = arch.size;
      }
      // An arm64e entry shares the arm64 CPU type but is skipped and listed, so the error can name
      // it.
      if (cpu != OWN_CPU_TYPE || IsArm64e(cpu, subtype)) {
        present.push_back(ArchitectureName(cpu, subtype));
        continue;
      }
      if (offset > file.size() || file.size() - offset < size) {
        Refuse("truncated universal file: its " + own + " slice runs past its end");
      }
      // The slice is copied out alone, so every later offset counts from its own Mach-O header.
      return {file.begin() + static_cast<std::ptrdiff_t>(offset),
              file.begin() + static_cast<std::ptrdiff_t>(offset + size)};
    }
    std::string list;
    for (const std::string& name : present) list += (list.empty() ? "" : ", ") + name;
    Refuse("no " + own + " slice in the universal file (it holds " + list + "); this host runs " +
           own + " code only");
  }
  // A thin 32-bit file of the right CPU type passes here and is refused by ReadOwnSlice.
  if (magic == MachO::MH_MAGIC_64 || magic == MachO::MH_MAGIC) {
    const auto cpu = Read<std::uint32_t>(file, 4, "the CPU type");
    const auto subtype = Read<std::uint32_t>(file, 8, "the CPU subtype");
    if (cpu != OWN_CPU_TYPE || IsArm64e(cpu, subtype)) {
      Refuse("a Mach-O file for " + ArchitectureName(cpu, subtype) + ", not " + own +
             "; this host runs " + own + " code only");
    }
    return file;
  }
  Refuse("not a Mach-O file");
}

void ReadSegment(Slice& slice, const MachO::segment_command_64& command, std::uint64_t at) {
  Segment segment;
  segment.name = Name16(command.segname);
  segment.address = command.vmaddr;
  segment.size = command.vmsize;
  segment.file_offset = command.fileoff;
  segment.file_size = command.filesize;
  segment.protection = static_cast<std::uint32_t>(command.initprot);
  const std::uint64_t page = PageSize(slice.cpu_type);
  // The size bound keeps the round-up below from overflowing, so a huge size is reported with the
  // same misalignment message.
  if (segment.address % page != 0 || segment.size > UINT64_MAX - page) {
    Refuse("segment " + segment.name + " does not start on a " + std::to_string(page / 1024) +
           " KiB page");
  }
  // Rounds up to whole pages: with 16 KiB pages, a size of 20000 maps 32768 bytes.
  segment.mapped_size = (segment.size + page - 1) / page * page;
  // A segment may be larger than its file bytes (the rest stays zero once mapped), but never
  // smaller.
  if (segment.file_size > segment.size || segment.file_offset > slice.bytes.size() ||
      slice.bytes.size() - segment.file_offset < segment.file_size) {
    Refuse("segment " + segment.name + " lies outside the file");
  }
  at += sizeof(command);
  for (std::uint32_t i = 0; i < command.nsects; ++i, at += sizeof(MachO::section_64)) {
    const auto raw = Read<MachO::section_64>(slice.bytes, at, "a section header");
    Section section{Name16(raw.segname), Name16(raw.sectname), raw.addr, raw.size,
                    raw.offset, raw.flags};
    // Containment is tested by subtraction so a section near the top of the address space cannot
    // wrap past its segment.
    if (section.address < segment.address || section.size > segment.size ||
        section.address - segment.address > segment.size - section.size) {
      Refuse("section " + section.segment + "," + section.name + " lies outside its segment");
    }
    const std::uint32_t type = section.flags & MachO::SECTION_TYPE;
    if (type == MachO::S_THREAD_LOCAL_REGULAR || type == MachO::S_THREAD_LOCAL_ZEROFILL ||
        type == MachO::S_THREAD_LOCAL_VARIABLES ||
        type == MachO::S_THREAD_LOCAL_VARIABLE_POINTERS ||
        type == MachO::S_THREAD_LOCAL_INIT_FUNCTION_POINTERS) {
      Refuse("thread-local variables (section " + section.segment + "," + section.name +
             "), which this loader does not set up");
    }
    slice.sections.push_back(std::move(section));
  }
  slice.segments.push_back(std::move(segment));
}

std::string LibraryName(const Slice& slice, std::uint64_t command_at,
                        const MachO::dylib_command& command) {
  const std::uint64_t at = command_at + command.dylib.name;
  // The name's offset counts from the command's start; the command itself was already checked to
  // lie inside the file, so bounding strnlen by cmdsize keeps the read inside it too.
  if (command.dylib.name >= command.cmdsize) Refuse("a library's name lies outside its command");
  const std::size_t limit = command.cmdsize - command.dylib.name;
  const char* name = reinterpret_cast<const char*>(slice.bytes.data() + at);
  return std::string(name, strnlen(name, limit));
}

}  // namespace

std::uint64_t Slice::Start() const {
  std::uint64_t start = UINT64_MAX;
  for (const Segment& segment : segments) start = std::min(start, segment.address);
  // With no segments the loop leaves UINT64_MAX, which is replaced by 0; ReadOwnSlice refuses such
  // a slice anyway.
  return segments.empty() ? 0 : start;
}

std::uint64_t Slice::End() const {
  std::uint64_t end = 0;
  // Uses mapped_size, so End() - Start() is the whole-page extent an image must map.
  for (const Segment& segment : segments) end = std::max(end, segment.address + segment.mapped_size);
  return end;
}

const Section* Slice::FindSection(const std::string& segment, const std::string& name) const {
  for (const Section& section : sections) {
    if (section.segment == segment && section.name == name) return &section;
  }
  return nullptr;
}

const Segment* Slice::SegmentHolding(std::uint64_t address, std::uint64_t size) const {
  for (const Segment& segment : segments) {
    // Uses the linked size, not mapped_size, so the page padding past a segment's end does not
    // count as holding the range.
    if (address >= segment.address && size <= segment.size &&
        address - segment.address <= segment.size - size) {
      return &segment;
    }
  }
  return nullptr;
}

std::span<const std::uint8_t> Slice::Bytes(Extent extent) const {
  // Called with extents straight from the dyld information command, which are never checked when
  // read.
  if (extent.offset > bytes.size() || bytes.size() - extent.offset < extent.size) {
    Refuse("the dynamic linker's information lies outside the file");
  }
  return std::span<const std::uint8_t>(bytes).subspan(extent.offset, extent.size);
}

Slice ReadOwnSlice(std::vector<std::uint8_t> file) {
  Slice slice;
  slice.bytes = OwnSliceBytes(std::move(file));
  slice.cpu_type = OWN_CPU_TYPE;
  const auto header = Read<MachO::mach_header_64>(slice.bytes, 0, "the Mach-O header");
  // Only the 64-bit header is read, so a 32-bit slice must be refused before its load commands are
  // walked with the wrong layout.
  if (header.magic != MachO::MH_MAGIC_64) {
    Refuse("a 32-bit Mach-O file; this host runs " + ArchitectureName(OWN_CPU_TYPE));
  }
  if (header.filetype != MachO::MH_BUNDLE) {
    Refuse("Mach-O file type " + std::to_string(header.filetype) + ", not a bundle (MH_BUNDLE)");
  }
  if ((header.flags & MachO::MH_HAS_TLV_DESCRIPTORS) != 0) {
    Refuse("thread-local variables, which this loader does not set up");
  }
  std::uint64_t at = sizeof(header);
  bool has_dyld_info = false;
  for (std::uint32_t i = 0; i < header.ncmds; ++i) {
    const auto load = Read<MachO::load_command>(slice.bytes, at, "a load command");
    // A cmdsize smaller than the header would leave `at` stuck or walking backwards through
    // commands; the subtraction cannot wrap because the read above already proved `at` inside the
    // file.
    if (load.cmdsize < sizeof(load) || slice.bytes.size() - at < load.cmdsize) {
      Refuse("a load command runs past the end of the file");
    }
    switch (load.cmd) {
      case MachO::LC_SEGMENT_64:
        ReadSegment(slice, Read<MachO::segment_command_64>(slice.bytes, at, "a segment"), at);
        break;
      case MachO::LC_DYLD_INFO:
      case MachO::LC_DYLD_INFO_ONLY: {
        const auto info = Read<MachO::dyld_info_command>(slice.bytes, at, "the dyld information");
        slice.rebase = {info.rebase_off, info.rebase_size};
        slice.bind = {info.bind_off, info.bind_size};
        slice.weak_bind = {info.weak_bind_off, info.weak_bind_size};
        slice.lazy_bind = {info.lazy_bind_off, info.lazy_bind_size};
        slice.exports = {info.export_off, info.export_size};
        has_dyld_info = true;
        break;
      }
      case MachO::LC_DYLD_CHAINED_FIXUPS:
        // Refuse never returns, so this case needs no break.
        Refuse("chained fixups (linked for macOS 12 or later); this loader applies the classic "
               "rebase and bind information only");
      case MachO::LC_LOAD_DYLIB:
      case MachO::LC_LOAD_WEAK_DYLIB:
      case MachO::LC_REEXPORT_DYLIB:
      case MachO::LC_LAZY_LOAD_DYLIB:
      case MachO::LC_LOAD_UPWARD_DYLIB:
        slice.libraries.push_back(
            LibraryName(slice, at, Read<MachO::dylib_command>(slice.bytes, at, "a library")));
        break;
      default:
        // Commands of any other kind are skipped whole by the cmdsize step below.
        break;  // identification, signature, symbol tables: nothing to load
    }
    // Each command is skipped by its own declared size, whatever its kind read.
    at += load.cmdsize;
  }
  if (slice.segments.empty()) Refuse("no segments");
  // Without it the rebase and bind extents would stay at zero size and the module would load
  // unrelocated.
  if (!has_dyld_info) Refuse("no dyld information (LC_DYLD_INFO) to relocate and bind it by");
  // The segments must not overlap, or one would be mapped over another.
  std::vector<Segment> sorted = slice.segments;
  std::sort(sorted.begin(), sorted.end(),
            [](const Segment& a, const Segment& b) { return a.address < b.address; });
  for (std::size_t i = 1; i < sorted.size(); ++i) {
    if (sorted[i - 1].address + sorted[i - 1].mapped_size > sorted[i].address) {
      Refuse("segments " + sorted[i - 1].name + " and " + sorted[i].name + " overlap");
    }
  }
  return slice;
}

}  // namespace refhost::macho
