#include "unwind.h"

#include <dlfcn.h>
#include <llvm/BinaryFormat/Dwarf.h>
#include <llvm/BinaryFormat/MachO.h>
#include <mach-o/compact_unwind_encoding.h>

#include <cstring>
#include <map>
#include <span>
#include <string>

#include "../loaded_code.h"

namespace refhost::macho {

namespace dwarf = llvm::dwarf;

namespace {

[[noreturn]] void Refuse(const std::string& why) {
  throw ModuleError("unwind information (__unwind_info): " + why);
}

template <typename T>
T Read(std::span<const std::uint8_t> bytes, std::uint64_t at) {
  if (at > bytes.size() || bytes.size() - at < sizeof(T)) {
    Refuse("offset " + std::to_string(at) + " runs past the section's end");
  }
  T value;
  std::memcpy(&value, bytes.data() + at, sizeof(T));
  return value;
}

// One function's compact entry, its extent in image offsets.
struct Function {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::uint32_t encoding = 0;
  std::uint32_t lsda = 0;  // image offset of its language-specific data, 0 for none
};

std::vector<Function> ReadFunctions(std::span<const std::uint8_t> info,
                                    const unwind_info_section_header& header) {
  if (header.version != UNWIND_SECTION_VERSION) {
    Refuse("version " + std::to_string(header.version));
  }
  const auto common = [&](std::uint32_t i) {
    return Read<std::uint32_t>(info, header.commonEncodingsArraySectionOffset + 4ull * i);
  };
  if (header.indexCount == 0) return {};
  std::vector<unwind_info_section_header_index_entry> index;
  for (std::uint32_t i = 0; i < header.indexCount; ++i) {
    index.push_back(Read<unwind_info_section_header_index_entry>(
        info, header.indexSectionOffset + std::uint64_t{i} * sizeof(index[0])));
  }
  // The language-specific data of the functions that have some, one array across
  // all pages, ending where the last (sentinel) index entry's begins.
  std::map<std::uint32_t, std::uint32_t> lsda;
  for (std::uint64_t at = index.front().lsdaIndexArraySectionOffset;
       at < index.back().lsdaIndexArraySectionOffset;
       at += sizeof(unwind_info_section_header_lsda_index_entry)) {
    const auto entry = Read<unwind_info_section_header_lsda_index_entry>(info, at);
    lsda[entry.functionOffset] = entry.lsdaOffset;
  }

  std::vector<Function> functions;
  // The last index entry only marks where the last page's functions end.
  for (std::size_t i = 0; i + 1 < index.size(); ++i) {
    const std::uint64_t page = index[i].secondLevelPagesSectionOffset;
    if (page == 0) continue;
    const auto kind = Read<std::uint32_t>(info, page);
    if (kind == UNWIND_SECOND_LEVEL_REGULAR) {
      const auto head = Read<unwind_info_regular_second_level_page_header>(info, page);
      for (std::uint32_t e = 0; e < head.entryCount; ++e) {
        const auto entry = Read<unwind_info_regular_second_level_entry>(
            info, page + head.entryPageOffset + std::uint64_t{e} * 8);
        functions.push_back({entry.functionOffset, 0, entry.encoding, 0});
      }
    } else if (kind == UNWIND_SECOND_LEVEL_COMPRESSED) {
      const auto head = Read<unwind_info_compressed_second_level_page_header>(info, page);
      for (std::uint32_t e = 0; e < head.entryCount; ++e) {
        const auto entry =
            Read<std::uint32_t>(info, page + head.entryPageOffset + std::uint64_t{e} * 4);
        const std::uint32_t which = UNWIND_INFO_COMPRESSED_ENTRY_ENCODING_INDEX(entry);
        const std::uint32_t encoding =
            which < header.commonEncodingsArrayCount
                ? common(which)
                : Read<std::uint32_t>(info, page + head.encodingsPageOffset +
                                                4ull * (which - header.commonEncodingsArrayCount));
        functions.push_back({index[i].functionOffset +
                                 UNWIND_INFO_COMPRESSED_ENTRY_FUNC_OFFSET(entry),
                             0, encoding, 0});
      }
    } else {
      Refuse("second-level page of kind " + std::to_string(kind));
    }
  }
  // Each function ends where the next begins; the last where the index says.
  for (std::size_t i = 0; i < functions.size(); ++i) {
    functions[i].end = i + 1 < functions.size() ? functions[i + 1].start : index.back().functionOffset;
    if (functions[i].end < functions[i].start) Refuse("functions out of order");
    const auto found = lsda.find(functions[i].start);
    if (found != lsda.end()) functions[i].lsda = found->second;
  }
  return functions;
}

// What the converted entries say of an architecture's frames, in DWARF register
// numbers: the stack pointer, the return address's column, and the CFA at a
// function's first instruction (x86_64: rsp + 8, the return address below it;
// arm64: sp, the return address still in the link register).
struct Frames {
  std::uint8_t stack_pointer;
  std::uint8_t return_address;
  std::uint8_t cfa_at_entry;
  std::uint32_t dwarf_mode;  // the encoding that points into __eh_frame instead
};
constexpr Frames X86_64_FRAMES = {7 /*rsp*/, 16, 8, UNWIND_X86_64_MODE_DWARF};
constexpr Frames ARM64_FRAMES = {31 /*sp*/, 30 /*lr*/, 0, UNWIND_ARM64_MODE_DWARF};
// Both architectures keep the mode in the same bits, and mode 0 means no rules.
constexpr std::uint32_t MODE_MASK = UNWIND_X86_64_MODE_MASK;
static_assert(MODE_MASK == UNWIND_ARM64_MODE_MASK);
static_assert(std::uint32_t{UNWIND_X86_64_DWARF_SECTION_OFFSET} ==
              std::uint32_t{UNWIND_ARM64_DWARF_SECTION_OFFSET});

// DWARF register numbers of the registers x86_64 compact encodings name (1 to 6).
constexpr std::uint8_t DWARF_REGISTER[] = {0, 3 /*rbx*/, 12, 13, 14, 15, 6 /*rbp*/};
constexpr std::uint8_t RBP = 6;
// arm64: the frame pointer, the link register, and the callee-saved pairs in
// the order of the encoding's bits, x19/x20 first (d8 is DWARF register 72).
constexpr std::uint8_t X29 = 29;
constexpr std::uint8_t X30 = 30;
struct SavedPair {
  std::uint32_t bit;
  std::uint8_t first, second;
};
constexpr SavedPair ARM64_PAIRS[] = {
    {UNWIND_ARM64_FRAME_X19_X20_PAIR, 19, 20}, {UNWIND_ARM64_FRAME_X21_X22_PAIR, 21, 22},
    {UNWIND_ARM64_FRAME_X23_X24_PAIR, 23, 24}, {UNWIND_ARM64_FRAME_X25_X26_PAIR, 25, 26},
    {UNWIND_ARM64_FRAME_X27_X28_PAIR, 27, 28}, {UNWIND_ARM64_FRAME_D8_D9_PAIR, 72, 73},
    {UNWIND_ARM64_FRAME_D10_D11_PAIR, 74, 75}, {UNWIND_ARM64_FRAME_D12_D13_PAIR, 76, 77},
    {UNWIND_ARM64_FRAME_D14_D15_PAIR, 78, 79}};

void Uleb(std::vector<std::uint8_t>& out, std::uint64_t value) {
  do {
    std::uint8_t byte = value & 0x7F;
    value >>= 7;
    if (value != 0) byte |= 0x80;
    out.push_back(byte);
  } while (value != 0);
}

void U32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}
void U64(std::vector<std::uint8_t>& out, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Pads a record begun at `start` (at its length field) to a multiple of 8 with
// no-op instructions, then writes its length.
void Close(std::vector<std::uint8_t>& out, std::size_t start) {
  while ((out.size() - start) % 8 != 0) out.push_back(dwarf::DW_CFA_nop);
  const auto length = static_cast<std::uint32_t>(out.size() - start - 4);
  std::memcpy(out.data() + start, &length, 4);
}

// "Register saved at CFA - 8 * slots".
void SavedAt(std::vector<std::uint8_t>& out, std::uint8_t reg, std::int64_t slots) {
  if (slots <= 0) Refuse("a register saved above its frame");
  // The short form holds registers 0 to 63 in its low six bits; arm64's d8-d15
  // are 72-79.
  if (reg < 64) {
    out.push_back(static_cast<std::uint8_t>(dwarf::DW_CFA_offset | reg));
  } else {
    out.push_back(dwarf::DW_CFA_offset_extended);
    Uleb(out, reg);
  }
  Uleb(out, static_cast<std::uint64_t>(slots));
}

// The CIE all converted entries of one personality share: the frame as it is on
// a function's entry. With a personality, its address and the FDEs'
// language-specific data follow.
std::size_t WriteCie(std::vector<std::uint8_t>& out, const Frames& frames,
                     std::uint64_t personality) {
  const std::size_t start = out.size();
  U32(out, 0);  // length, written by Close
  U32(out, 0);  // CIE id
  out.push_back(1);  // version
  const char* augmentation = personality != 0 ? "zPLR" : "zR";
  out.insert(out.end(), augmentation, augmentation + std::strlen(augmentation) + 1);
  Uleb(out, 1);       // code alignment
  out.push_back(0x78);  // data alignment -8 (signed LEB128)
  out.push_back(frames.return_address);
  if (personality != 0) {
    Uleb(out, 1 + 8 + 1 + 1);
    out.push_back(dwarf::DW_EH_PE_absptr);
    U64(out, personality);
    out.push_back(dwarf::DW_EH_PE_absptr);  // language-specific data
  } else {
    Uleb(out, 1);
  }
  out.push_back(dwarf::DW_EH_PE_absptr);  // the FDEs' addresses
  out.push_back(dwarf::DW_CFA_def_cfa);
  out.push_back(frames.stack_pointer);
  Uleb(out, frames.cfa_at_entry);
  if (frames.cfa_at_entry != 0) SavedAt(out, frames.return_address, frames.cfa_at_entry / 8);
  Close(out, start);
  return start;
}

// The rules an x86_64 compact encoding states for a function past its prologue,
// which is where every call it makes, and so every throw through it, happens.
void WriteX86_64Rules(std::vector<std::uint8_t>& out, std::uint32_t encoding,
                      const std::uint8_t* function, std::uint32_t length) {
  switch (encoding & UNWIND_X86_64_MODE_MASK) {
    case UNWIND_X86_64_MODE_RBP_FRAME: {
      // CFA = rbp + 16, the caller's rbp at CFA - 16; the registers saved from
      // rbp - 8 * offset upward, one per 3-bit field.
      const std::uint32_t offset = (encoding & UNWIND_X86_64_RBP_FRAME_OFFSET) >> 16;
      std::uint32_t registers = encoding & UNWIND_X86_64_RBP_FRAME_REGISTERS;
      out.push_back(dwarf::DW_CFA_def_cfa);
      out.push_back(RBP);
      Uleb(out, 16);
      SavedAt(out, RBP, 2);
      for (std::int64_t i = 0; i < 5; ++i, registers >>= 3) {
        const std::uint32_t reg = registers & 7;
        if (reg == UNWIND_X86_64_REG_NONE) continue;
        if (reg > UNWIND_X86_64_REG_RBP) Refuse("register code " + std::to_string(reg));
        SavedAt(out, DWARF_REGISTER[reg], 2 + offset - i);
      }
      return;
    }
    case UNWIND_X86_64_MODE_STACK_IMMD:
    case UNWIND_X86_64_MODE_STACK_IND: {
      // No frame pointer: CFA = rsp + the stack size, which an indirect encoding
      // leaves in the function's own "sub $size, %rsp" at the given offset.
      std::uint32_t size = (encoding & UNWIND_X86_64_FRAMELESS_STACK_SIZE) >> 16;
      if ((encoding & UNWIND_X86_64_MODE_MASK) == UNWIND_X86_64_MODE_STACK_IND) {
        if (size > length || length - size < 4) Refuse("a stack size outside its function");
        std::uint32_t immediate;
        std::memcpy(&immediate, function + size, 4);
        size = immediate + 8 * ((encoding & UNWIND_X86_64_FRAMELESS_STACK_ADJUST) >> 13);
      } else {
        size *= 8;
      }
      const std::uint32_t count = (encoding & UNWIND_X86_64_FRAMELESS_STACK_REG_COUNT) >> 10;
      std::uint32_t permutation = encoding & UNWIND_X86_64_FRAMELESS_STACK_REG_PERMUTATION;
      if (count > 6) Refuse("more than six saved registers");
      // The saved registers are a permutation, numbered as in the compact unwinder.
      std::uint32_t digits[6] = {};
      static constexpr std::uint32_t RADIX[7][6] = {
          {}, {1}, {5, 1}, {20, 4, 1}, {60, 12, 3, 1}, {120, 24, 6, 2, 1}, {120, 24, 6, 2, 1, 1}};
      for (std::uint32_t i = 0; i < count; ++i) {
        digits[i] = permutation / RADIX[count][i];
        permutation -= digits[i] * RADIX[count][i];
      }
      if (count == 6) digits[5] = 0;
      bool used[7] = {};
      out.push_back(dwarf::DW_CFA_def_cfa_offset);
      Uleb(out, size);
      for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t rank = 0;
        std::uint32_t reg = 0;
        for (std::uint32_t candidate = 1; candidate < 7; ++candidate) {
          if (used[candidate]) continue;
          if (rank++ == digits[i]) {
            reg = candidate;
            break;
          }
        }
        if (reg == 0) Refuse("a register permutation out of range");
        used[reg] = true;
        // Pushed just below the return address, the first one lowest.
        SavedAt(out, DWARF_REGISTER[reg], 1 + static_cast<std::int64_t>(count) - i);
      }
      return;
    }
    default:
      Refuse("x86_64 mode " + std::to_string((encoding & UNWIND_X86_64_MODE_MASK) >> 24));
  }
}

// The same for arm64. A frame record: CFA = x29 + 16, the caller's x29 and the
// return address at CFA - 16 and CFA - 8, the saved pairs below them. Frameless:
// CFA = sp + the stack size, the saved pairs just below it.
void WriteArm64Rules(std::vector<std::uint8_t>& out, std::uint32_t encoding) {
  std::int64_t slot = 0;  // the last slot below the CFA taken
  switch (encoding & UNWIND_ARM64_MODE_MASK) {
    case UNWIND_ARM64_MODE_FRAME:
      out.push_back(dwarf::DW_CFA_def_cfa);
      out.push_back(X29);
      Uleb(out, 16);
      SavedAt(out, X30, 1);
      SavedAt(out, X29, 2);
      slot = 2;
      break;
    case UNWIND_ARM64_MODE_FRAMELESS:
      out.push_back(dwarf::DW_CFA_def_cfa_offset);
      Uleb(out, 16 * ((encoding & UNWIND_ARM64_FRAMELESS_STACK_SIZE_MASK) >> 12));
      break;
    default: Refuse("arm64 mode " + std::to_string((encoding & UNWIND_ARM64_MODE_MASK) >> 24));
  }
  for (const SavedPair& pair : ARM64_PAIRS) {
    if ((encoding & pair.bit) == 0) continue;
    SavedAt(out, pair.first, ++slot);
    SavedAt(out, pair.second, ++slot);
  }
}

template <typename F>
F Find(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
}

}  // namespace

UnwindEntries::UnwindEntries(const Slice& slice, const Image& image) {
  const Section* section = slice.FindSection("__TEXT", "__unwind_info");
  if (section == nullptr) return;
  // The entries are of use only to LLVM's libunwind, and only if it is the
  // unwinder the module's throws go through: the one its _Unwind_Resume binds to.
  // (_Unwind_RaiseException may be a sanitizer's interceptor in front of it.)
  const auto add = Find<void (*)(std::uintptr_t)>("__unw_add_dynamic_fde");
  remove_ = Find<void (*)(std::uintptr_t)>("__unw_remove_dynamic_fde");
  void* resume = dlsym(RTLD_DEFAULT, "_Unwind_Resume");
  Dl_info add_in{}, resume_in{};
  if (add == nullptr || remove_ == nullptr || resume == nullptr ||
      dladdr(reinterpret_cast<void*>(add), &add_in) == 0 || dladdr(resume, &resume_in) == 0 ||
      add_in.dli_fbase != resume_in.dli_fbase) {
    throw ModuleError(
        "this process does not unwind with LLVM's libunwind, so exceptions inside a Mac module "
        "could not be caught (build the host with clang, libc++ and libunwind)");
  }

  const std::span<const std::uint8_t> info(image.At(section->address), section->size);
  const auto header = Read<unwind_info_section_header>(info, 0);
  const Section* eh_frame = slice.FindSection("__TEXT", "__eh_frame");
  const std::uint64_t start = slice.Start();
  const std::uint64_t image_size = slice.End() - start;
  const std::uint8_t* base = image.At(start);

  const bool arm64 = slice.cpu_type == llvm::MachO::CPU_TYPE_ARM64;
  const Frames& frames = arm64 ? ARM64_FRAMES : X86_64_FRAMES;
  const std::vector<Function> functions = ReadFunctions(info, header);
  // One CIE per personality (index 0: none), made as the functions ask for them.
  std::map<std::uint32_t, std::size_t> cies;
  std::vector<std::size_t> fdes;
  std::vector<std::uintptr_t> as_they_are;
  for (const Function& function : functions) {
    // Mode 0: the function has no rules (it makes no calls to unwind through).
    if ((function.encoding & MODE_MASK) == 0 || function.end == function.start) continue;
    if (function.end > image_size) Refuse("a function outside the image");
    if ((function.encoding & MODE_MASK) == frames.dwarf_mode) {
      const std::uint32_t offset = function.encoding & UNWIND_X86_64_DWARF_SECTION_OFFSET;
      if (eh_frame == nullptr || offset >= eh_frame->size) Refuse("an entry outside __eh_frame");
      as_they_are.push_back(reinterpret_cast<std::uintptr_t>(image.At(eh_frame->address + offset)));
      continue;
    }
    const std::uint32_t personality_index =
        (function.encoding & UNWIND_PERSONALITY_MASK) >> __builtin_ctz(UNWIND_PERSONALITY_MASK);
    if (cies.count(personality_index) == 0) {
      std::uint64_t personality = 0;
      if (personality_index != 0) {
        if (personality_index > header.personalityArrayCount) Refuse("no such personality");
        // Each personality is an image offset of a pointer the binds filled in.
        const auto slot = Read<std::uint32_t>(
            info, header.personalityArraySectionOffset + 4ull * (personality_index - 1));
        if (slot > image_size - 8) Refuse("a personality outside the image");
        std::memcpy(&personality, base + slot, 8);
        if (personality == 0) Refuse("a personality that was not bound");
      }
      cies[personality_index] = WriteCie(converted_, frames, personality);
    }
    const std::size_t fde = converted_.size();
    U32(converted_, 0);
    U32(converted_, static_cast<std::uint32_t>(converted_.size() - cies[personality_index]));
    U64(converted_, reinterpret_cast<std::uintptr_t>(base + function.start));
    U64(converted_, function.end - function.start);
    if (personality_index != 0) {
      Uleb(converted_, 8);
      const bool has_lsda = (function.encoding & UNWIND_HAS_LSDA) != 0 && function.lsda != 0;
      U64(converted_, has_lsda ? reinterpret_cast<std::uintptr_t>(base + function.lsda) : 0);
    } else {
      Uleb(converted_, 0);
    }
    if (arm64) {
      WriteArm64Rules(converted_, function.encoding);
    } else {
      WriteX86_64Rules(converted_, function.encoding, base + function.start,
                       function.end - function.start);
    }
    Close(converted_, fde);
    fdes.push_back(fde);
  }
  // Registered only once all are made: the buffer does not move after this.
  for (std::size_t fde : fdes) {
    registered_.push_back(reinterpret_cast<std::uintptr_t>(converted_.data() + fde));
  }
  registered_.insert(registered_.end(), as_they_are.begin(), as_they_are.end());
  for (std::uintptr_t fde : registered_) add(fde);
}

UnwindEntries::~UnwindEntries() {
  for (std::uintptr_t fde : registered_) remove_(fde);
}

}  // namespace refhost::macho
