#include "atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <string>
#include <system_error>

namespace refhost::output {

namespace {

// A unique empty file beside the target, named after it so that a stray one (after
// a crash) is recognisable: ".<name>.XXXXXX.tmp". Made with the ordinary
// permissions of a new file under the user's umask, which the kernel applies. (Not
// mkstemps: its file is private, and widening it means reading the umask, which
// only setting it does, for the whole process, while other threads write files.)
std::filesystem::path MakeTempBeside(const std::filesystem::path& target) {
  static constexpr char LETTERS[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::mt19937_64 random{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> letter(0, sizeof LETTERS - 2);
  const std::filesystem::path dir = target.parent_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "literal" + string.
    std::string name = ".";
    name += target.filename().string();
    name += '.';
    for (int i = 0; i < 6; ++i) name += LETTERS[letter(random)];
    name += ".tmp";
    const std::filesystem::path temp = dir.empty() ? std::filesystem::path(name) : dir / name;
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      return temp;
    }
    if (errno != EEXIST) {
      throw OutputError(target, std::string("cannot create a file there: ") + std::strerror(errno));
    }
  }
  throw OutputError(target, "cannot create a file there: no free temporary name");
}

void RemoveQuietly(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

}  // namespace

OutputError::OutputError(const std::filesystem::path& file, const std::string& what)
    : std::runtime_error(file.string() + ": " + what), file_(file) {}

void WriteFileAtomically(const std::filesystem::path& target,
                         const std::function<void(const std::filesystem::path& temp)>& write) {
  if (target.filename().empty()) throw OutputError(target, "not a file name");
  std::filesystem::path dir = target.parent_path();
  if (!dir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) throw OutputError(target, "cannot create its directory: " + ec.message());
  }
  std::filesystem::path temp = MakeTempBeside(target);
  try {
    write(temp);
  } catch (const OutputError&) {
    RemoveQuietly(temp);
    throw;
  } catch (const std::exception& e) {
    RemoveQuietly(temp);
    throw OutputError(target, e.what());
  } catch (...) {
    RemoveQuietly(temp);
    throw;
  }
  std::error_code ec;
  std::filesystem::rename(temp, target, ec);
  if (ec) {
    RemoveQuietly(temp);
    throw OutputError(target, "cannot put the file in place: " + ec.message());
  }
}

void WriteStreamAtomically(const std::filesystem::path& target,
                           const std::function<void(std::FILE* file)>& write) {
  WriteFileAtomically(target, [&](const std::filesystem::path& temp) {
    std::FILE* file = std::fopen(temp.c_str(), "wb");
    if (file == nullptr)
      throw OutputError(target, std::string("cannot open for writing: ") + std::strerror(errno));
    try {
      write(file);
    } catch (...) {
      std::fclose(file);
      throw;
    }
    bool failed = std::ferror(file) != 0;
    // fclose flushes: a full disk shows up here, not in the writes before it.
    if (std::fclose(file) != 0 || failed)
      throw OutputError(target, std::string("write failed: ") + std::strerror(errno));
  });
}

void WriteTextAtomically(const std::filesystem::path& target, const std::string& text) {
  WriteStreamAtomically(target, [&](std::FILE* file) {
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), file) != text.size()) {
      throw OutputError(target, std::string("write failed: ") + std::strerror(errno));
    }
  });
}

}  // namespace refhost::output
