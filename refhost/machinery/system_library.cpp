// The system's own loader: LoadLibrary on Windows, dlopen elsewhere.
#include <memory>

#include "loaded_code.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace refhost {

namespace {

#if defined(_WIN32)
void* OpenLibrary(const std::filesystem::path& file, std::string& why) {
  HMODULE library = LoadLibraryW(file.wstring().c_str());
  if (library == nullptr) why = "Windows error " + std::to_string(GetLastError());
  return reinterpret_cast<void*>(library);
}
void* FindSymbol(void* library, const std::string& name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name.c_str()));
}
void CloseLibrary(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }
#else
void* OpenLibrary(const std::filesystem::path& file, std::string& why) {
  // RTLD_NOW resolves every symbol at load, so a missing dependency fails here rather than at a
  // later call; RTLD_LOCAL keeps the library's symbols out of the lookup for libraries loaded
  // afterwards.
  void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  // dlerror gives the message for the dlopen that just failed.
  if (library == nullptr) why = dlerror();
  return library;
}
void* FindSymbol(void* library, const std::string& name) { return dlsym(library, name.c_str()); }
void CloseLibrary(void* library) { dlclose(library); }
#endif

class SystemLibrary : public LoadedCode {
 public:
  SystemLibrary(std::filesystem::path file, void* library)
      : file_(std::move(file)), library_(library) {}
  // Copying is deleted so that exactly one object closes each library handle.
  ~SystemLibrary() override { CloseLibrary(library_); }
  SystemLibrary(const SystemLibrary&) = delete;
  SystemLibrary& operator=(const SystemLibrary&) = delete;

  // Start has no work here: the system loader has already done its part when OpenLibrary returns.
  void Start() override {}
  void* FindFunction(const std::string& name) const override { return FindSymbol(library_, name); }
  std::vector<std::uint8_t> PropertyListBytes() const override {
    return LoadPropertyListBytes(file_, library_);
  }
  // Reports the WINDOWS form whichever loader opened the file.
  PropertyListForm ListForm() const override { return PropertyListForm::WINDOWS; }

 private:
  std::filesystem::path file_;
  void* library_;
};

}  // namespace

std::unique_ptr<LoadedCode> OpenSystemLibrary(const std::filesystem::path& file) {
  std::string why;
  void* library = OpenLibrary(file, why);
  // On failure, the loader's own message goes into the ModuleError; on success, the returned
  // object owns the handle until it is destroyed.
  if (library == nullptr) throw ModuleError("cannot load: " + why);
  return std::make_unique<SystemLibrary>(file, library);
}

}  // namespace refhost
