/*
 * Keeps a fixed table of module code regions. A registration object fills a slot under a mutex and
 * frees it on destruction, while FindCodeRegion scans the table without a lock. Each slot's used
 * flag is stored with release after its fields are written, and loaded with acquire before they
 * are read.
 */
#include "code_regions.h"

#include <array>
#include <atomic>
#include <cstring>
#include <mutex>

#include "loaded_code.h"

namespace refhost {

namespace {

// A fixed table, so the crash guard's handler can read it as it is: a slot's
// fields are written before it is marked used and read only after.
struct Slot {
  std::atomic<bool> used{false};
  CodeRegion region;
};
constexpr int SLOTS = 64;
std::array<Slot, SLOTS> slots;
std::mutex writers;

}  // namespace

CodeRegionRegistration::CodeRegionRegistration(const std::string& name, const void* base,
                                               std::size_t size, bool variadic_on_stack) {
  std::lock_guard lock(writers);
  for (slot_ = 0; slot_ < SLOTS; ++slot_) {
    if (!slots[slot_].used.load(std::memory_order_relaxed)) break;
  }
  if (slot_ == SLOTS) {
    throw ModuleError("more than " + std::to_string(SLOTS) + " modules loaded at once");
  }
  CodeRegion& region = slots[slot_].region;
  // Clearing first leaves the name's last byte zero, so strncpy of at most 127 bytes always leaves
  // it terminated.
  region = CodeRegion{};
  std::strncpy(region.name, name.c_str(), sizeof(region.name) - 1);
  region.base = reinterpret_cast<std::uintptr_t>(base);
  region.size = size;
  region.variadic_on_stack = variadic_on_stack;
  slots[slot_].used.store(true, std::memory_order_release);
}

CodeRegionRegistration::~CodeRegionRegistration() {
  std::lock_guard lock(writers);
  slots[slot_].used.store(false, std::memory_order_release);
}

bool FindCodeRegion(const void* address, CodeRegion& region) {
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  for (const Slot& slot : slots) {
    if (!slot.used.load(std::memory_order_acquire)) continue;
    // Subtracting base instead of adding size keeps a region at the top of the address space from
    // wrapping.
    if (at >= slot.region.base && at - slot.region.base < slot.region.size) {
      region = slot.region;
      return true;
    }
  }
  return false;
}

}  // namespace refhost
