/*
 * Makes a uniquely named temporary folder with mkdtemp and deletes it, with its contents, when the
 * object is destroyed.
 */
#include "working_folder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace thimbleroute_cli {

WorkingFolder::WorkingFolder(const std::string& prefix) {
  std::string name = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  // mkdtemp rewrites the trailing XXXXXX in place, so `name` then holds the real folder name.
  if (::mkdtemp(name.data()) == nullptr)
    throw std::runtime_error(std::string("cannot make a working folder: ") + std::strerror(errno));
  path_ = name;
}

WorkingFolder::~WorkingFolder() {
  // The error_code overload keeps removal failures from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace thimbleroute_cli
