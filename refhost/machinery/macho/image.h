// The slice's segments mapped into this process, relocated and bound, each with
// the protection it asks for. Unmapped when destroyed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fixups.h"
#include "slice.h"

namespace refhost::macho {

class Image {
 public:
  // Maps `slice` and applies every rebase and every bind (to `targets`, one
  // address per bind, already resolved). Nothing in it has run yet.
  Image(const Slice& slice, const std::vector<Rebase>& rebases, const std::vector<Bind>& binds,
        const std::vector<void*>& targets);
  ~Image();
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  // Where a linked address is in this process.
  std::uint8_t* At(std::uint64_t linked_address) const {
    return base_ + (linked_address - start_);
  }
  // The distance every linked address moved.
  std::uint64_t Slide() const { return reinterpret_cast<std::uintptr_t>(base_) - start_; }

 private:
  std::uint8_t* base_ = nullptr;
  std::size_t size_ = 0;
  std::uint64_t start_ = 0;
};

}  // namespace refhost::macho
