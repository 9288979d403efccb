// The Mach-O loader: a Mac .plugin bundle (or its executable) loaded as a Mac
// host loads it, on Linux x86_64 or aarch64. Opening reads the property list from
// the bundle's resource file, checks the executable's slice of this process's
// architecture, decodes its
// fixups and resolves its imports; starting maps it, registers its unwind rules
// and runs its initialisers. Anything it cannot handle is refused on opening,
// before any of the module's code runs.
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

#include <llvm/BinaryFormat/MachO.h>

#include "../code_regions.h"
#include "../loaded_code.h"
#include "../resource_file.h"
#include "fixups.h"
#include "image.h"
#include "imports.h"
#include "slice.h"
#include "unwind.h"

extern char** environ;

namespace refhost {

namespace {

namespace MachO = llvm::MachO;
namespace fs = std::filesystem;

// No module this host loads comes near this; a larger file is refused unread.
constexpr std::uintmax_t LARGEST_FILE = 256 * 1024 * 1024;

std::vector<std::uint8_t> ReadFile(const fs::path& file, const std::string& what) {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(file, ec);
  if (ec) throw ModuleError(what + " " + file.string() + ": " + ec.message());
  if (size > LARGEST_FILE) throw ModuleError(what + " " + file.string() + " is too large");
  std::ifstream in(file, std::ios::binary);
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>()};
  if (!in.good() && !in.eof()) throw ModuleError("cannot read " + what + " " + file.string());
  return bytes;
}

// A bundle's layout: Name.plugin/Contents/MacOS/Name, its resources in
// Contents/Resources/Name.rsrc (the executable's name, as a Mac host looks it up).
struct BundleFiles {
  fs::path executable;
  fs::path resources;
};

BundleFiles Locate(const fs::path& given) {
  std::error_code ec;
  BundleFiles files;
  if (fs::is_directory(given, ec)) {
    const std::string name = given.stem().string();
    files.executable = given / "Contents" / "MacOS" / name;
    if (!fs::is_regular_file(files.executable, ec)) {
      throw ModuleError("the bundle has no executable Contents/MacOS/" + name);
    }
  } else {
    files.executable = given;
  }
  const fs::path contents = files.executable.parent_path().parent_path();
  files.resources = contents / "Resources" / (files.executable.filename().string() + ".rsrc");
  if (files.executable.parent_path().filename() != "MacOS" || contents.filename() != "Contents" ||
      !fs::is_regular_file(files.resources, ec)) {
    throw ModuleError("no resource file " + files.resources.string() +
                      " beside it: a Mac module is a bundle, and its property list is there");
  }
  return files;
}

class MachOBundle : public LoadedCode {
 public:
  MachOBundle(const fs::path& given, bool register_unwind_rules)
      : register_unwind_rules_(register_unwind_rules) {
    const BundleFiles files = Locate(given);
    name_ = files.executable.filename().string();
    try {
      property_list_ = FindResource(ReadFile(files.resources, "resource file"), "PiPL",
                                    PIPL_RESOURCE_ID);
    } catch (const ResourceFileError& e) {
      throw ModuleError(files.resources.string() + ": " + e.what());
    }
    slice_ = macho::ReadOwnSlice(ReadFile(files.executable, "executable"));
    rebases_ = macho::ReadRebases(slice_);
    binds_ = macho::ReadBinds(slice_);
    targets_ = macho::ResolveImports(Requests(binds_));
  }
  void Start() override {
    if (image_) return;
    image_.emplace(slice_, rebases_, binds_, targets_);
    // Darwin arm64 code passes variadic arguments on the stack.
    region_.emplace(name_, image_->At(slice_.Start()), slice_.End() - slice_.Start(),
                    slice_.cpu_type == MachO::CPU_TYPE_ARM64);
    if (register_unwind_rules_) unwind_.emplace(slice_, *image_);
    RunInitialisers();
  }
  ~MachOBundle() override {
    for (auto terminator = terminators_.rbegin(); terminator != terminators_.rend(); ++terminator) {
      (*terminator)();
    }
  }
  MachOBundle(const MachOBundle&) = delete;
  MachOBundle& operator=(const MachOBundle&) = delete;

  void* FindFunction(const std::string& name) const override {
    std::uint64_t address = 0;
    // C names carry a leading underscore in Mach-O symbols.
    if (!image_ || !macho::FindExport(slice_, "_" + name, address)) return nullptr;
    const macho::Segment* segment = slice_.SegmentHolding(address, 1);
    if (segment == nullptr || (segment->protection & MachO::VM_PROT_EXECUTE) == 0) return nullptr;
    return image_->At(address);
  }
  std::vector<std::uint8_t> PropertyListBytes() const override { return property_list_; }
  PropertyListForm ListForm() const override { return PropertyListForm::MAC; }

 private:
  std::vector<macho::ImportRequest> Requests(const std::vector<macho::Bind>& binds) const {
    std::vector<macho::ImportRequest> requests;
    for (const macho::Bind& bind : binds) {
      macho::ImportRequest request{bind.symbol, "", bind.weak_import};
      if (bind.library > 0 && static_cast<std::size_t>(bind.library) <= slice_.libraries.size()) {
        request.library = slice_.libraries[static_cast<std::size_t>(bind.library) - 1];
      } else if (bind.library == MachO::BIND_SPECIAL_DYLIB_FLAT_LOOKUP) {
        request.library = macho::SYSTEM_LIBRARY;  // by name, wherever it is
      } else if (bind.library == MachO::BIND_SPECIAL_DYLIB_SELF) {
        request.library = "the module itself (weak definitions are not coalesced here)";
      } else if (bind.library == MachO::BIND_SPECIAL_DYLIB_MAIN_EXECUTABLE) {
        request.library = "the host's executable";
      } else {
        request.library = "library ordinal " + std::to_string(bind.library);
      }
      requests.push_back(std::move(request));
    }
    return requests;
  }

  // A Mac initialiser is called as a C program's main is, with the environment.
  using Initialiser = void (*)(int, const char* const*, char**, const char* const*);
  using Terminator = void (*)();

  void RunInitialisers() {
    std::vector<Initialiser> initialisers;
    for (const macho::Section& section : slice_.sections) {
      const std::uint32_t type = section.flags & MachO::SECTION_TYPE;
      if (type == MachO::S_MOD_INIT_FUNC_POINTERS || type == MachO::S_MOD_TERM_FUNC_POINTERS) {
        for (std::uint64_t at = 0; at + 8 <= section.size; at += 8) {
          std::uintptr_t function;
          std::memcpy(&function, image_->At(section.address + at), 8);
          if (type == MachO::S_MOD_INIT_FUNC_POINTERS) {
            initialisers.push_back(reinterpret_cast<Initialiser>(function));
          } else {
            terminators_.push_back(reinterpret_cast<Terminator>(function));
          }
        }
      } else if (type == MachO::S_INIT_FUNC_OFFSETS) {
        for (std::uint64_t at = 0; at + 4 <= section.size; at += 4) {
          std::uint32_t offset;
          std::memcpy(&offset, image_->At(section.address + at), 4);
          initialisers.push_back(reinterpret_cast<Initialiser>(image_->At(slice_.Start() + offset)));
        }
      }
    }
    static const char* const no_arguments[] = {nullptr};
    for (Initialiser initialiser : initialisers) initialiser(0, no_arguments, environ, no_arguments);
  }

  bool register_unwind_rules_;
  std::string name_;  // the executable's, for reports
  std::vector<std::uint8_t> property_list_;
  macho::Slice slice_;
  std::vector<macho::Rebase> rebases_;
  std::vector<macho::Bind> binds_;
  std::vector<void*> targets_;  // one per bind
  std::optional<macho::Image> image_;
  std::optional<CodeRegionRegistration> region_;
  std::optional<macho::UnwindEntries> unwind_;
  std::vector<Terminator> terminators_;
};

}  // namespace

std::unique_ptr<LoadedCode> OpenMachOBundle(const fs::path& file, bool register_unwind_rules) {
  return std::make_unique<MachOBundle>(file, register_unwind_rules);
}

}  // namespace refhost
