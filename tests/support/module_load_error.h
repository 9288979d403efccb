// What the reference host says when it refuses to load a module: the error's
// message, or "loaded" when it does not refuse.
#pragma once

#include <filesystem>
#include <string>

#include "refhost/machinery/module.h"

inline std::string ModuleLoadError(const std::filesystem::path& file) {
  try {
    refhost::Module module(file);
  } catch (const refhost::ModuleError& e) {
    return e.what();
  }
  return "loaded";
}
