/*
 * Decodes a Mach-O slice's rebase and bind opcode streams into lists of pointer addresses, and
 * looks up one export in its export trie. A Stream reads bytes and LEB128 numbers, and refuses to
 * read past its end. A Cursor holds the current segment and offset, and checks each place a
 * pointer is written against the segment's size and write permission. The emit lambdas copy the
 * current state into an entry and cap the count at the image's pointer capacity. Every malformed
 * input throws ModuleError, so callers get a complete list or none at all.
 */
#include "fixups.h"

#include <llvm/BinaryFormat/MachO.h>

#include <span>

#include "../loaded_code.h"

namespace refhost::macho {

namespace MachO = llvm::MachO;

namespace {

// Throws instead of returning, so the loading of the module stops at the first problem.
[[noreturn]] void Refuse(const std::string& why) { throw ModuleError(why); }

// Reads one opcode stream, refusing to run past its end.
class Stream {
 public:
  Stream(std::span<const std::uint8_t> bytes, const char* what) : bytes_(bytes), what_(what) {}

  bool AtEnd() const { return at_ >= bytes_.size(); }
  std::size_t Offset() const { return at_; }
  // Seeking exactly to the end is allowed; the next Byte then fails.
  void Seek(std::size_t at) {
    if (at > bytes_.size()) Fail("an offset past its end");
    at_ = at;
  }
  std::uint8_t Byte() {
    if (AtEnd()) Fail("its end in the middle of an entry");
    return bytes_[at_++];
  }
  // Seven bits per byte, lowest first, with the high bit meaning "more follows": bytes E5 8E 26
  // give 0x65 + (0x0E << 7) + (0x26 << 14) = 624485.
  std::uint64_t Uleb() {
    std::uint64_t value = 0;
    for (unsigned shift = 0;; shift += 7) {
      const std::uint8_t byte = Byte();
      // The tenth byte (shift 63) still contributes its lowest bit. An eleventh is refused rather
      // than shifted by 64 or more, which C++ leaves undefined.
      if (shift >= 64) Fail("a number too large");
      value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
      if ((byte & 0x80) == 0) return value;
    }
  }
  std::int64_t Sleb() {
    std::uint64_t value = 0;
    unsigned shift = 0;
    std::uint8_t byte = 0;
    do {
      byte = Byte();
      if (shift >= 64) Fail("a number too large");
      value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
      shift += 7;
    } while ((byte & 0x80) != 0);
    // Sign-extends from the last byte's bit 6: the single byte 0x7F gives 0x7F with shift 7, and
    // OR-ing in ones above bit 7 makes it -1.
    if (shift < 64 && (byte & 0x40) != 0) value |= ~std::uint64_t{0} << shift;
    return static_cast<std::int64_t>(value);
  }
  std::string CString() {
    std::string text;
    // A string with no terminating zero before the stream's end fails in Byte.
    for (std::uint8_t c = Byte(); c != 0; c = Byte()) text.push_back(static_cast<char>(c));
    return text;
  }
  [[noreturn]] void Fail(const std::string& what) const {
    // The offset is where reading stopped, which is just after the byte that was wrong.
    Refuse(std::string("malformed ") + what_ + ": " + what + " at offset " + std::to_string(at_));
  }

 private:
  std::span<const std::uint8_t> bytes_;
  const char* what_;
  std::size_t at_ = 0;
};

// Where the next entry goes: a segment and an offset in it, checked against the
// segment's writable extent whenever a pointer is placed.
class Cursor {
 public:
  Cursor(const Slice& slice, Stream& stream) : slice_(slice), stream_(stream) {}

  void SetSegment(std::uint32_t index, std::uint64_t offset) {
    // Only the index is checked here; the offset is checked when a pointer is placed.
    if (index >= slice_.segments.size()) stream_.Fail("segment " + std::to_string(index));
    segment_ = &slice_.segments[index];
    offset_ = offset;
  }
  // Unchecked, so a gap may run past the segment as long as no entry is placed there.
  void Advance(std::uint64_t by) { offset_ += by; }
  // The address of a pointer at the cursor, refused unless it lies in a writable segment.
  std::uint64_t Pointer() const {
    if (segment_ == nullptr) stream_.Fail("an entry before any segment");
    // Written as two comparisons so that offset_ + 8 is never computed: with size 0x1000, offset
    // 0xFF8 passes (8 bytes left) and 0xFFC fails.
    if (offset_ > segment_->size || segment_->size - offset_ < 8) {
      stream_.Fail("a pointer outside segment " + segment_->name);
    }
    if ((segment_->protection & MachO::VM_PROT_WRITE) == 0) {
      // Refuse rather than Fail: the stream is well formed, but the fixup is one this loader does
      // not apply.
      Refuse("a fixup in segment " + segment_->name +
             ", which is not writable (text relocations are not handled)");
    }
    return segment_->address + offset_;
  }

 private:
  const Slice& slice_;
  Stream& stream_;
  const Segment* segment_ = nullptr;
  std::uint64_t offset_ = 0;
};

// "Count entries, each followed by a gap": both numbers read from the stream.
template <typename Emit>
void EntriesSkipping(Stream& in, Cursor& cursor, Emit& emit) {
  // Each entry also moves the cursor 8 past itself in emit, so with count 3 and skip 8 the
  // pointers land at o, o+16 and o+32.
  const std::uint64_t count = in.Uleb();
  const std::uint64_t skip = in.Uleb();
  for (std::uint64_t i = 0; i < count; ++i) {
    emit();
    cursor.Advance(skip);
  }
}

// A bound on the entries a stream may make, so a repeat count cannot run away.
std::size_t MostPointers(const Slice& slice) { return (slice.End() - slice.Start()) / 8; }

// Opcodes set one field of `bind` at a time, and emit copies the whole current state. Symbol,
// library and addend therefore carry over to later entries until an opcode changes them.
void ReadBindStream(const Slice& slice, Extent extent, bool lazy, std::vector<Bind>& binds) {
  Stream in(slice.Bytes(extent), lazy ? "lazy bind information" : "bind information");
  Cursor cursor(slice, in);
  Bind bind;
  const std::size_t most = MostPointers(slice);
  const auto emit = [&] {
    // Both streams append to the same vector, so this cap counts the eager binds and the lazy ones
    // together.
    if (binds.size() > most) in.Fail("more binds than the image holds pointers");
    bind.address = cursor.Pointer();
    if (bind.symbol.empty()) in.Fail("a bind without a symbol");
    binds.push_back(bind);
    cursor.Advance(8);
  };
  while (!in.AtEnd()) {
    const std::uint8_t byte = in.Byte();
    const std::uint8_t immediate = byte & MachO::BIND_IMMEDIATE_MASK;
    switch (byte & MachO::BIND_OPCODE_MASK) {
      case MachO::BIND_OPCODE_DONE:
        // The lazy stream is one short sequence per stub, each ending here.
        if (!lazy) return;
        break;
      case MachO::BIND_OPCODE_SET_DYLIB_ORDINAL_IMM: bind.library = immediate; break;
      case MachO::BIND_OPCODE_SET_DYLIB_ORDINAL_ULEB:
        // Only the low 16 bits of the ordinal are kept.
        bind.library = static_cast<int>(in.Uleb() & 0xFFFF);
        break;
      case MachO::BIND_OPCODE_SET_DYLIB_SPECIAL_IMM:
        // A nonzero immediate is widened with the opcode bits and read as a signed byte: 0xF
        // becomes -1, 0xE becomes -2, matching Bind's "<0 special".
        bind.library = immediate == 0 ? 0 : static_cast<int>(static_cast<std::int8_t>(
                                                immediate | MachO::BIND_OPCODE_MASK));
        break;
      case MachO::BIND_OPCODE_SET_SYMBOL_TRAILING_FLAGS_IMM:
        bind.symbol = in.CString();
        // The flag applies to every later entry until the next symbol opcode.
        bind.weak_import = (immediate & MachO::BIND_SYMBOL_FLAGS_WEAK_IMPORT) != 0;
        break;
      case MachO::BIND_OPCODE_SET_TYPE_IMM:
        if (immediate != MachO::BIND_TYPE_POINTER) {
          Refuse("a bind of type " + std::to_string(immediate) +
                 " (text relocations are not handled)");
        }
        break;
      case MachO::BIND_OPCODE_SET_ADDEND_SLEB: bind.addend = in.Sleb(); break;
      case MachO::BIND_OPCODE_SET_SEGMENT_AND_OFFSET_ULEB:
        // The immediate is the segment index; the ULEB that follows is the offset within that
        // segment.
        cursor.SetSegment(immediate, in.Uleb());
        break;
      case MachO::BIND_OPCODE_ADD_ADDR_ULEB: cursor.Advance(in.Uleb()); break;
      case MachO::BIND_OPCODE_DO_BIND: emit(); break;
      case MachO::BIND_OPCODE_DO_BIND_ADD_ADDR_ULEB:
        emit();
        cursor.Advance(in.Uleb());
        break;
      case MachO::BIND_OPCODE_DO_BIND_ADD_ADDR_IMM_SCALED:
        emit();
        // The scaled gap comes on top of the 8 bytes emit has already advanced.
        cursor.Advance(std::uint64_t{immediate} * 8);
        break;
      case MachO::BIND_OPCODE_DO_BIND_ULEB_TIMES_SKIPPING_ULEB:
        EntriesSkipping(in, cursor, emit);
        break;
      default:
        Refuse("bind opcode " + std::to_string(byte & MachO::BIND_OPCODE_MASK) +
               " (threaded binds belong to chained fixups, which this loader does not apply)");
    }
  }
}

}  // namespace

// Same cursor and cap as the bind streams. Here the entry holds only its address, and the first
// DONE ends the list.
std::vector<Rebase> ReadRebases(const Slice& slice) {
  Stream in(slice.Bytes(slice.rebase), "rebase information");
  Cursor cursor(slice, in);
  std::vector<Rebase> rebases;
  const std::size_t most = MostPointers(slice);
  const auto emit = [&] {
    if (rebases.size() > most) in.Fail("more rebases than the image holds pointers");
    rebases.push_back({cursor.Pointer()});
    cursor.Advance(8);
  };
  while (!in.AtEnd()) {
    const std::uint8_t byte = in.Byte();
    const std::uint8_t immediate = byte & MachO::REBASE_IMMEDIATE_MASK;
    switch (byte & MachO::REBASE_OPCODE_MASK) {
      case MachO::REBASE_OPCODE_DONE: return rebases;
      case MachO::REBASE_OPCODE_SET_TYPE_IMM:
        if (immediate != MachO::REBASE_TYPE_POINTER) {
          Refuse("a rebase of type " + std::to_string(immediate) +
                 " (text relocations are not handled)");
        }
        break;
      case MachO::REBASE_OPCODE_SET_SEGMENT_AND_OFFSET_ULEB:
        cursor.SetSegment(immediate, in.Uleb());
        break;
      case MachO::REBASE_OPCODE_ADD_ADDR_ULEB: cursor.Advance(in.Uleb()); break;
      case MachO::REBASE_OPCODE_ADD_ADDR_IMM_SCALED:
        cursor.Advance(std::uint64_t{immediate} * 8);
        break;
      case MachO::REBASE_OPCODE_DO_REBASE_IMM_TIMES:
        // The count is the opcode's four-bit immediate, so at most 15 consecutive pointers.
        for (unsigned i = 0; i < immediate; ++i) emit();
        break;
      case MachO::REBASE_OPCODE_DO_REBASE_ULEB_TIMES:
        // The count is read once, before the first entry.
        for (std::uint64_t i = 0, n = in.Uleb(); i < n; ++i) emit();
        break;
      case MachO::REBASE_OPCODE_DO_REBASE_ADD_ADDR_ULEB:
        emit();
        cursor.Advance(in.Uleb());
        break;
      case MachO::REBASE_OPCODE_DO_REBASE_ULEB_TIMES_SKIPPING_ULEB:
        EntriesSkipping(in, cursor, emit);
        break;
      default:
        // An unknown opcode is a malformed stream, so it is reported with its offset.
        in.Fail("rebase opcode " + std::to_string(byte & MachO::REBASE_OPCODE_MASK));
    }
  }
  return rebases;
}

// Eager binds come first, then lazy ones, in the order their streams list them.
std::vector<Bind> ReadBinds(const Slice& slice) {
  std::vector<Bind> binds;
  ReadBindStream(slice, slice.bind, false, binds);
  ReadBindStream(slice, slice.lazy_bind, true, binds);
  return binds;
}

bool FindExport(const Slice& slice, const std::string& name, std::uint64_t& address) {
  // An empty extent means no exports, and no stream is read.
  if (slice.exports.size == 0) return false;
  Stream in(slice.Bytes(slice.exports), "export information");
  std::size_t matched = 0;
  // Each node: its terminal information (size, flags, address), then its edges,
  // each a label and the offset of the node it leads to. A node is visited at
  // most once per character matched, so a looping trie ends.
  for (std::size_t steps = 0; steps <= name.size(); ++steps) {
    // Each step starts at a node and reads the size of its terminal information, which is zero for
    // a node that only leads on to others.
    const std::uint64_t terminal_size = in.Uleb();
    // Nodes that don't end the name skip their terminal information by this size.
    const std::size_t children_at = in.Offset() + terminal_size;
    if (matched == name.size()) {
      if (terminal_size == 0) return false;
      const std::uint64_t flags = in.Uleb();
      // A re-export or a resolver stub is refused outright rather than reported as missing.
      if ((flags & MachO::EXPORT_SYMBOL_FLAGS_KIND_MASK) != MachO::EXPORT_SYMBOL_FLAGS_KIND_REGULAR ||
          (flags & (MachO::EXPORT_SYMBOL_FLAGS_REEXPORT | MachO::EXPORT_SYMBOL_FLAGS_STUB_AND_RESOLVER)) != 0) {
        Refuse("its export " + name + " is not a plain function or variable");
      }
      // The export's address is stored relative to the slice's start.
      address = slice.Start() + in.Uleb();
      return true;
    }
    in.Seek(children_at);
    const std::uint8_t children = in.Byte();
    bool followed = false;
    // The first edge whose label matches the name at the matched position is followed. For
    // "_main", edges "_ma" then "in" reach the terminal node.
    for (std::uint8_t i = 0; i < children && !followed; ++i) {
      const std::string label = in.CString();
      const std::uint64_t next = in.Uleb();
      if (label.empty()) in.Fail("an empty edge");
      if (name.compare(matched, label.size(), label) == 0) {
        matched += label.size();
        in.Seek(next);
        followed = true;
      }
    }
    // No edge continues the name, so the slice does not export it.
    if (!followed) return false;
  }
  return false;
}

}  // namespace refhost::macho
