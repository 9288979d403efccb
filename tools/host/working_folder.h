// A fresh folder of its own under the system's temporary folder, removed with
// everything in it when this goes: where a run writes what is taken from it.
#pragma once

#include <filesystem>
#include <string>

namespace thimbleroute_cli {

class WorkingFolder {
 public:
  // Named PREFIX-XXXXXX. Throws std::runtime_error when it cannot be made.
  explicit WorkingFolder(const std::string& prefix);
  ~WorkingFolder();
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace thimbleroute_cli
