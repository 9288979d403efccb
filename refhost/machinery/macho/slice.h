// The slice of a Mach-O file, universal or thin, that this process's architecture
// runs (x86_64 or arm64), read and checked before
// anything is mapped: its segments and sections, the libraries it imports from,
// and where the dynamic linker's information lies. What this loader cannot
// handle is refused here, by name.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace refhost::macho {

struct Segment {
  std::string name;
  std::uint64_t address = 0;  // as linked; the image's own start is the lowest
  std::uint64_t size = 0;         // as linked (the last may end inside a page)
  std::uint64_t mapped_size = 0;  // whole pages
  std::uint64_t file_offset = 0;
  std::uint64_t file_size = 0;
  std::uint32_t protection = 0;  // VM_PROT_* bits
};

struct Section {
  std::string segment;
  std::string name;
  std::uint64_t address = 0;
  std::uint64_t size = 0;
  std::uint32_t file_offset = 0;
  std::uint32_t flags = 0;
};

// A range of the slice's bytes that a load command points to.
struct Extent {
  std::uint32_t offset = 0;
  std::uint32_t size = 0;
};

struct Slice {
  std::vector<std::uint8_t> bytes;  // the slice alone, from its Mach-O header
  std::uint32_t cpu_type = 0;       // CPU_TYPE_X86_64 or CPU_TYPE_ARM64
  std::vector<Segment> segments;
  std::vector<Section> sections;
  std::vector<std::string> libraries;  // in load order: ordinal 1 is the first
  Extent rebase, bind, weak_bind, lazy_bind, exports;

  std::uint64_t Start() const;  // the lowest segment address
  std::uint64_t End() const;    // just past the highest
  const Section* FindSection(const std::string& segment, const std::string& name) const;
  // The segment holding [address, address + size), or null.
  const Segment* SegmentHolding(std::uint64_t address, std::uint64_t size) const;
  std::span<const std::uint8_t> Bytes(Extent extent) const;
};

// Picks the slice of `file` for this process's architecture (arm64e is not
// arm64) and reads it. Throws ModuleError naming what the file holds instead, or
// what in the slice this loader does not handle.
Slice ReadOwnSlice(std::vector<std::uint8_t> file);

}  // namespace refhost::macho
