// The module compiled into the program, for a build that can load no code (the
// WebAssembly core): its entry function linked in, its property list the bytes
// the build writes into the module file, made by the same constant expression. The host reaches it as any
// other module: the list read and checked first, the entry looked up by the name
// the list gives. The list is the one the module file carries, for this
// program's architecture (wasm32 is 32-bit: the "wx86" list).
#include <cstdint>
#include <memory>

#include "plugin/host/host_contract.h"
#include "plugin/resources/property_list.h"
#include "refhost/machinery/loaded_code.h"

extern "C" PF_Err EntryPointFunc(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data,
                                 PF_ParamDef* params[], PF_LayerDef* output, void* extra);

namespace refhost {

namespace {

// The one function the module exports, as the module file exports it.
constexpr char EXPORTED_NAME[] = "EntryPointFunc";

class CompiledInModule : public LoadedCode {
 public:
  void Start() override {}
  void* FindFunction(const std::string& name) const override {
    return name == EXPORTED_NAME ? reinterpret_cast<void*>(&EntryPointFunc) : nullptr;
  }
  std::vector<std::uint8_t> PropertyListBytes() const override {
    const auto& list = sizeof(void*) == 8 ? PROPERTY_LIST_X64 : PROPERTY_LIST_X86;
    return {list.begin(), list.end()};
  }
  PropertyListForm ListForm() const override { return PropertyListForm::WINDOWS; }
};

}  // namespace

std::unique_ptr<LoadedCode> OpenCompiledIn(const std::filesystem::path& file) {
  if (file != COMPILED_IN_MODULE) return nullptr;
  return std::make_unique<CompiledInModule>();
}

}  // namespace refhost
