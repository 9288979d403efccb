/*
 * Opens the module through OpenCode, parses its property list in the form the loaded code reports,
 * and accepts it only as an effect with a name, a match name and an entry function. Only then does
 * it start the code and resolve that function. Errors from opening, parsing or starting are
 * rethrown as ModuleError prefixed "module <path>: ".
 */
#include "module.h"

namespace refhost {

Module::Module(const std::filesystem::path& file) : file_(file) { Load(nullptr); }

Module::Module(const std::filesystem::path& file, const std::string& entry_name) : file_(file) {
  Load(&entry_name);
}

void Module::Load(const std::string* entry_name) {
  const std::string what = "module " + file_.string();
  std::unique_ptr<LoadedCode> code;
  try {
    code = OpenCode(file_);
    properties_ = ParsePropertyList(code->PropertyListBytes(), code->ListForm());
  } catch (const ModuleError& e) {
    throw ModuleError(what + ": " + e.what());
  } catch (const PropertyListError& e) {
    throw ModuleError(what + ": " + e.what());
  }
  // The host lists only effects, and only with a name, a match name and an entry
  // function it can call.
  if (properties_.kind != "eFKT") {
    throw ModuleError(what + ": property list: kind \"" + properties_.kind + "\", not an effect");
  }
  if (properties_.name.empty() || properties_.match_name.empty()) {
    throw ModuleError(what + ": property list: the effect has no name or no match name");
  }
  if (properties_.entry_point.empty()) {
    throw ModuleError(what + ": property list: no entry function under \"" +
                      std::string(EntryPointKey(code->ListForm())) + "\"");
  }
  try {
    code->Start();
  } catch (const ModuleError& e) {
    throw ModuleError(what + ": " + e.what());
  }
  // A caller-given name overrides the list's entry, but the list must still name one for the check
  // above to pass.
  const std::string& name = entry_name != nullptr ? *entry_name : properties_.entry_point;
  entry_ = reinterpret_cast<PF_EntryPointFunc>(code->FindFunction(name));
  if (entry_ == nullptr) throw ModuleError(what + ": does not export " + name);
  // Stored only once the entry is found; on any earlier throw the local unique_ptr destroys the
  // code.
  code_ = std::move(code);
}

}  // namespace refhost
