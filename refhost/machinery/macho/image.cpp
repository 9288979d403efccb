#include "image.h"

#include <llvm/BinaryFormat/MachO.h>
#include <sys/mman.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "../loaded_code.h"

namespace refhost::macho {

namespace MachO = llvm::MachO;

namespace {

int Protection(std::uint32_t vm_protection) {
  int protection = PROT_NONE;
  if ((vm_protection & MachO::VM_PROT_READ) != 0) protection |= PROT_READ;
  if ((vm_protection & MachO::VM_PROT_WRITE) != 0) protection |= PROT_WRITE;
  if ((vm_protection & MachO::VM_PROT_EXECUTE) != 0) protection |= PROT_EXEC;
  return protection;
}

void Store(std::uint8_t* at, std::uint64_t value) { std::memcpy(at, &value, sizeof value); }
std::uint64_t Load(const std::uint8_t* at) {
  std::uint64_t value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

}  // namespace

Image::Image(const Slice& slice, const std::vector<Rebase>& rebases,
             const std::vector<Bind>& binds, const std::vector<void*>& targets)
    : size_(slice.End() - slice.Start()), start_(slice.Start()) {
  // Written first, protected after: the whole range is writable while the file's
  // bytes go in and the fixups are applied, and nothing in it runs before.
  void* mapped = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) {
    throw ModuleError("cannot map " + std::to_string(size_) + " bytes: " + std::strerror(errno));
  }
  base_ = static_cast<std::uint8_t*>(mapped);
  for (const Segment& segment : slice.segments) {
    std::memcpy(At(segment.address), slice.bytes.data() + segment.file_offset, segment.file_size);
  }
  for (const Rebase& rebase : rebases) {
    Store(At(rebase.address), Load(At(rebase.address)) + Slide());
  }
  for (std::size_t i = 0; i < binds.size(); ++i) {
    const auto target = reinterpret_cast<std::uintptr_t>(targets[i]);
    Store(At(binds[i].address),
          target == 0 ? 0 : target + static_cast<std::uint64_t>(binds[i].addend));
  }
  // arm64 does not keep its instruction cache coherent with stores: the code just
  // written must be flushed from it before any of it runs. (A no-op on x86_64.)
  for (const Segment& segment : slice.segments) {
    if ((segment.protection & MachO::VM_PROT_EXECUTE) == 0) continue;
    char* begin = reinterpret_cast<char*>(At(segment.address));
    __builtin___clear_cache(begin, begin + segment.mapped_size);
  }
  for (const Segment& segment : slice.segments) {
    if (mprotect(At(segment.address), segment.mapped_size, Protection(segment.protection)) != 0) {
      const std::string why = std::strerror(errno);
      munmap(base_, size_);
      throw ModuleError("cannot protect segment " + segment.name + ": " + why);
    }
  }
}

Image::~Image() { munmap(base_, size_); }

}  // namespace refhost::macho
