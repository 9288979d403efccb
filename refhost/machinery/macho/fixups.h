// The slice's rebase and bind information (the classic dyld opcodes), decoded
// into plain lists before anything is written: a malformed stream or an entry
// outside the writable segments is refused, so fixups are never half applied.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "slice.h"

namespace refhost::macho {

// A pointer in the image that holds a linked address: it moves with the image.
struct Rebase {
  std::uint64_t address = 0;
};

// A pointer in the image that holds an imported symbol's address plus `addend`.
struct Bind {
  std::uint64_t address = 0;
  std::string symbol;   // as the Mach-O file spells it, with its leading underscore
  int library = 0;      // ordinal: 1 for the first library, 0 the image itself, <0 special
  std::int64_t addend = 0;
  bool weak_import = false;  // may be missing, and then is null
};

std::vector<Rebase> ReadRebases(const Slice& slice);
// Both the binds done at load and the lazy ones, which this loader binds at once.
std::vector<Bind> ReadBinds(const Slice& slice);

// The address `name` (with its leading underscore) is exported at, from the
// slice's export trie; false if it exports no such symbol.
bool FindExport(const Slice& slice, const std::string& name, std::uint64_t& address);

}  // namespace refhost::macho
