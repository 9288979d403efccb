/*
 * Reads a dotLottie package into memory, checks it as the players would, and reads or replaces
 * single animation entries. Parse keeps the package's bytes and reads them in place through
 * libzip. It refuses ZIP64, encrypted, oddly compressed or oversized archives, then reads the
 * manifest and checks that each listed animation has its entry. Later calls reopen the archive
 * from those same bytes. WriteWithAnimation copies the bytes to the target file and has libzip
 * rewrite only the one entry. WriteNew builds a fresh version 2 package. Every failure is a
 * one-line LottieError that starts with the package's name.
 */
#include "dotlottie_package.h"

#include <zip.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>

namespace refhost::lottie {

namespace {

using json = nlohmann::json;

constexpr const char* MANIFEST = "manifest.json";

// zip_discard closes the archive and drops any pending changes, so an Archive that goes out of
// scope writes nothing; only Close writes.
struct ArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

// Names and ids as messages show them: on one line, whatever bytes they hold.
std::string Printable(const std::string& text) {
  // Control bytes, newlines included, become '?', so "a\nb" shows as "a?b"; bytes from 0x80 up are
  // kept as they are.
  std::string out = text;
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return out;
}

std::string ZipMessage(zip_error_t* error) {
  switch (zip_error_code_zip(error)) {
    case ZIP_ER_NOZIP: return "not a zip archive, as a .lottie package is";
    case ZIP_ER_MULTIDISK: return "a multi-disk zip archive; players read single archives only";
    case ZIP_ER_INCONS: return "a broken zip archive: its directory does not match its entries";
    default: return std::string("a broken zip archive: ") + zip_error_strerror(error);
  }
}

// The archive read from memory, checked for consistency; the bytes must outlive it.
Archive OpenFromMemory(const std::string& bytes, const std::string& file) {
  zip_error_t error;
  zip_error_init(&error);
  // The last argument 0 leaves the buffer owned by the caller; libzip reads it in place, which is
  // why the bytes must stay alive as long as the archive.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (source == nullptr) {
    const std::string message = zip_error_strerror(&error);
    zip_error_fini(&error);
    throw LottieError(file + ": cannot read the archive: " + message);
  }
  // ZIP_CHECKCONS compares the central directory with the entries; a mismatch comes back as
  // ZIP_ER_INCONS, which ZipMessage names.
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (archive == nullptr) {
    // The open failed, so no archive holds the source and it is released here.
    zip_source_free(source);
    const std::string message = ZipMessage(&error);
    zip_error_fini(&error);
    throw LottieError(file + ": " + message);
  }
  zip_error_fini(&error);
  return Archive(archive);
}

// libzip reads ZIP64 archives without telling; their end-of-directory record is
// preceded by a ZIP64 locator, which is what is looked for here.
bool HasZip64Locator(const std::string& bytes) {
  // These are zip format sizes: 22 bytes is the smallest end-of-directory record, 20 bytes the
  // ZIP64 locator, and 0xFFFF the longest comment that can follow the record.
  constexpr std::size_t END_RECORD = 22;
  constexpr std::size_t LOCATOR = 20;
  constexpr std::size_t MAX_COMMENT = 0xFFFF;
  if (bytes.size() < END_RECORD) return false;
  const std::size_t last = bytes.size() - END_RECORD;
  // The record starts at most MAX_COMMENT bytes before the last place it fits. With a 100-byte
  // file, the search runs from offset 78 down to 0.
  const std::size_t first = last > MAX_COMMENT ? last - MAX_COMMENT : 0;
  // The loop walks backwards, so it finds the signature nearest the end first; `at-- > first`
  // still visits `first` itself.
  for (std::size_t at = last + 1; at-- > first;) {
    if (std::memcmp(bytes.data() + at, "PK\x05\x06", 4) == 0) {
      // A ZIP64 locator sits directly before the end record, so the match must start exactly 20
      // bytes earlier.
      return at >= LOCATOR && std::memcmp(bytes.data() + at - LOCATOR, "PK\x06\x07", 4) == 0;
    }
  }
  return false;
}

// Only reached for entries CheckArchive refuses, since stored and deflated entries never come
// here.
const char* MethodName(zip_int32_t method) {
  switch (method) {
    case ZIP_CM_BZIP2: return "bzip2";
    case ZIP_CM_LZMA: return "LZMA";
    case ZIP_CM_XZ: return "xz";
    default: return "an unusual method";
  }
}

zip_stat_t StatOf(zip_t* archive, zip_uint64_t index, const std::string& file) {
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive, index, 0, &stat) != 0)
    throw LottieError(file + ": a broken zip archive: " + zip_strerror(archive));
  return stat;
}

// What the players refuse of an archive, one line each.
void CheckArchive(zip_t* archive, const std::string& file) {
  // libzip gives a negative count on error; that case is refused together with archives that have
  // too many entries.
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  if (count < 0 || static_cast<std::size_t>(count) > DotLottiePackage::MAX_ENTRIES) {
    throw LottieError(file + ": " + std::to_string(count) + " entries, more than the " +
                      std::to_string(DotLottiePackage::MAX_ENTRIES) + " a package may hold");
  }
  for (zip_int64_t i = 0; i < count; ++i) {
    const zip_stat_t stat = StatOf(archive, static_cast<zip_uint64_t>(i), file);
    const std::string entry =
        (stat.valid & ZIP_STAT_NAME) ? Printable(stat.name) : "#" + std::to_string(i);
    // A field is checked only when its valid bit is set, so an entry whose method libzip does not
    // report passes.
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE) {
      throw LottieError(file + ": the entry " + entry +
                        " is encrypted; players read no encrypted packages");
    }
    if ((stat.valid & ZIP_STAT_COMP_METHOD) && stat.comp_method != ZIP_CM_STORE &&
        stat.comp_method != ZIP_CM_DEFLATE) {
      throw LottieError(file + ": the entry " + entry + " is compressed with " +
                        MethodName(stat.comp_method) + " (method " +
                        std::to_string(stat.comp_method) +
                        "); players read only stored or deflated entries");
    }
  }
}

std::string ReadEntry(zip_t* archive, const std::string& name, const std::string& file,
                      std::size_t limit) {
  const zip_int64_t index = zip_name_locate(archive, name.c_str(), 0);
  if (index < 0) throw LottieError(file + ": the package has no entry " + name);
  const zip_stat_t stat = StatOf(archive, static_cast<zip_uint64_t>(index), file);
  // The size comes from the directory, so a huge claimed size is refused before any byte is
  // unpacked or allocated.
  if (stat.size > limit) {
    throw LottieError(file + ": the entry " + name + " unpacks to " + std::to_string(stat.size) +
                      " bytes, more than the " + std::to_string(limit) + " read");
  }
  zip_file_t* entry = zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0);
  if (entry == nullptr)
    throw LottieError(file + ": cannot read the entry " + name + ": " + zip_strerror(archive));
  std::string text(static_cast<std::size_t>(stat.size), '\0');
  // zip_fread may return fewer bytes than asked; a short read is caught by the length check below.
  zip_int64_t got = zip_fread(entry, text.data(), text.size());
  // One byte more is asked for to find an entry longer than its directory says;
  // the read past the end is also where libzip checks the CRC.
  char extra = 0;
  const zip_int64_t more =
      got == static_cast<zip_int64_t>(text.size()) ? zip_fread(entry, &extra, 1) : 0;
  std::string problem;
  // The error is taken from the entry before zip_fclose frees it.
  if (got < 0 || more < 0) problem = zip_error_strerror(zip_file_get_error(entry));
  zip_fclose(entry);
  // For example, if the directory says 10 bytes and the entry holds 12, the first read gets 10,
  // the extra read gets 1, and the entry is refused.
  if (!problem.empty() || got != static_cast<zip_int64_t>(text.size()) || more != 0) {
    throw LottieError(file + ": a broken zip archive: the entry " + name + " cannot be read" +
                      (problem.empty() ? "" : ": " + problem));
  }
  return text;
}

std::string ListOf(const std::vector<std::string>& ids) {
  std::string list;
  for (const std::string& id : ids) list += (list.empty() ? "\"" : ", \"") + Printable(id) + "\"";
  return list;
}

}  // namespace

// The extension is compared in lowercase, so "x.LOTTIE" counts. Any other file counts only if its
// first four bytes are a zip local file header; a missing or shorter file does not count.
bool DotLottiePackage::IsPackage(const std::filesystem::path& file) {
  std::string extension = file.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == ".lottie") return true;
  std::ifstream in(file, std::ios::binary);
  char magic[4] = {};
  return in.read(magic, 4) && std::memcmp(magic, "PK\x03\x04", 4) == 0;
}

DotLottiePackage DotLottiePackage::Parse(std::string bytes, std::string file) {
  // The bytes move into the package before the archive is opened, because the archive reads them
  // in place and must see the copy the package keeps.
  DotLottiePackage package;
  package.bytes_ = std::move(bytes);
  package.file_ = std::move(file);
  const std::string& name = package.file_;
  // This check runs on the raw bytes before libzip opens the archive, because libzip would accept
  // a ZIP64 archive without saying so.
  if (HasZip64Locator(package.bytes_))
    throw LottieError(name + ": a ZIP64 archive; dotLottie players read only plain zip archives");
  const Archive archive = OpenFromMemory(package.bytes_, name);
  CheckArchive(archive.get(), name);

  // The manifest is held to the same unpacked size limit as an animation.
  const std::string text = ReadEntry(archive.get(), MANIFEST, name, MAX_ANIMATION_BYTES);
  json manifest;
  try {
    manifest = json::parse(text);
  } catch (const json::exception& e) {
    std::string what = e.what();
    std::replace(what.begin(), what.end(), '\n', ' ');
    throw LottieError(name + ": manifest.json is not JSON: " + what);
  }
  if (!manifest.is_object()) throw LottieError(name + ": manifest.json is not a JSON object");
  const auto version = manifest.find("version");
  package.version_ = version != manifest.end() && version->is_string() && *version == "2" ? 2 : 1;
  const auto animations = manifest.find("animations");
  if (animations == manifest.end() || !animations->is_array() || animations->empty())
    throw LottieError(name + ": manifest.json lists no animations");
  for (const json& animation : *animations) {
    const auto id = animation.is_object() ? animation.find("id") : animation.end();
    if (!animation.is_object() || id == animation.end() || !id->is_string() ||
        id->get_ref<const std::string&>().empty()) {
      throw LottieError(name + ": manifest.json has an animation without an id: " +
                        animation.dump().substr(0, 80));
    }
    const std::string& value = id->get_ref<const std::string&>();
    // Each id is checked against the entry name for the package's own version, so a version 1 id
    // must be under "animations/".
    if (zip_name_locate(archive.get(), package.EntryName(value).c_str(), 0) < 0) {
      throw LottieError(name + ": manifest.json names the animation \"" + Printable(value) +
                        "\", but the package has no entry " + Printable(package.EntryName(value)));
    }
    package.ids_.push_back(value);
  }
  const json* initial = nullptr;
  if (package.version_ == 2) {
    if (auto it = manifest.find("initial"); it != manifest.end() && it->is_object()) {
      if (auto a = it->find("animation"); a != it->end()) initial = &*a;
    }
  } else if (auto it = manifest.find("activeAnimationId"); it != manifest.end()) {
    initial = &*it;
  }
  // The initial id is kept only when it is a non-empty string. Whether it is among the listed ids
  // is checked only later, by Choose.
  if (initial != nullptr && initial->is_string() && !initial->get_ref<const std::string&>().empty())
    package.initial_ = initial->get<std::string>();
  return package;
}

DotLottiePackage DotLottiePackage::Load(const std::filesystem::path& file) {
  const std::string name = file.string();
  std::error_code ignored;
  // A folder is refused by name before any attempt to open it; if the check itself fails, the
  // error is ignored and the read below reports the problem.
  if (std::filesystem::is_directory(file, ignored))
    throw LottieError(name + ": is a folder, not a .lottie package");
  std::ifstream in(file, std::ios::binary);
  if (!in) throw LottieError(name + ": cannot be read: " + std::strerror(errno));
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Reaching end of file sets failbit but not badbit, so only a read error lands here.
  if (in.bad()) throw LottieError(name + ": cannot be read: " + std::strerror(errno));
  return Parse(std::move(bytes), name);
}

std::string DotLottiePackage::Choose(const std::optional<std::string>& asked) const {
  const std::optional<std::string>& id = asked ? asked : initial_;
  // With no id asked for and no initial one, the first listed animation is used; Parse has made
  // sure the list is not empty.
  if (!id) return ids_.front();
  if (std::find(ids_.begin(), ids_.end(), *id) != ids_.end()) return *id;
  // The message depends on whether the caller asked for the id or the manifest named it as the
  // initial one.
  if (asked) {
    throw LottieError(file_ + ": no animation \"" + Printable(*id) + "\"; the package has " +
                      ListOf(ids_));
  }
  throw LottieError(file_ + ": manifest.json names \"" + Printable(*id) +
                    "\" the initial animation, but lists only " + ListOf(ids_) +
                    " (give --animation)");
}

std::string DotLottiePackage::EntryName(const std::string& id) const {
  return (version_ == 2 ? "a/" : "animations/") + id + ".json";
}

// The archive is reopened from the kept bytes on each call; nothing stays open between calls.
std::string DotLottiePackage::AnimationText(const std::string& id) const {
  const Archive archive = OpenFromMemory(bytes_, file_);
  return ReadEntry(archive.get(), EntryName(Choose(id)), file_, MAX_ANIMATION_BYTES);
}

Document DotLottiePackage::Animation(const std::string& id) const {
  return Document::Parse(AnimationText(id), file_ + " (" + EntryName(id) + ")");
}

namespace {

// An archive opened for writing at `file`; libzip writes it whole when closed.
Archive OpenForWriting(const std::filesystem::path& file, int flags) {
  // zip_open gives only an error code, so it is turned into a zip_error_t to get its message.
  int code = 0;
  zip_t* archive = zip_open(file.c_str(), flags, &code);
  if (archive == nullptr) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const std::string message = zip_error_strerror(&error);
    zip_error_fini(&error);
    throw LottieError(file.string() + ": cannot write the package: " + message);
  }
  return Archive(archive);
}

// zip_close writes the archive. If it fails, the unique_ptr still holds the archive and discards
// it; if it succeeds, the pointer is released so it is not freed twice.
void Close(Archive archive, const std::filesystem::path& file) {
  if (zip_close(archive.get()) != 0)
    throw LottieError(file.string() + ": cannot write the package: " + zip_strerror(archive.get()));
  archive.release();  // zip_close freed it
}

zip_int64_t AddText(zip_t* archive, const std::string& name, const std::string& text,
                    const std::filesystem::path& file) {
  // The buffer is not copied or owned, so `text` must stay alive until Close; the callers close
  // within the same scope.
  zip_source_t* source = zip_source_buffer(archive, text.data(), text.size(), 0);
  const zip_int64_t index =
      source == nullptr ? -1 : zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    if (source != nullptr) zip_source_free(source);
    throw LottieError(file.string() + ": cannot add " + name + ": " + zip_strerror(archive));
  }
  return index;
}

}  // namespace

// The original bytes are written first and then opened as an archive, so libzip rewrites only the
// replaced entry. The other entries keep their compressed bytes and their order.
void DotLottiePackage::WriteWithAnimation(const std::string& id, const std::string& text,
                                          const std::filesystem::path& file) const {
  // Choose throws for an unknown id before the target file is created or truncated.
  const std::string entry = EntryName(Choose(id));
  {
    // The package as it is, which libzip then changes in one entry: on closing,
    // it copies every unchanged entry's compressed bytes as they are.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes_.data(), static_cast<std::streamsize>(bytes_.size()));
    if (!out.flush()) throw LottieError(file.string() + ": cannot be written");
  }
  // Flags 0 open the file just written as an existing archive; it must already hold the copied
  // bytes.
  Archive archive = OpenForWriting(file, 0);
  const zip_int64_t index = zip_name_locate(archive.get(), entry.c_str(), 0);
  if (index < 0) throw LottieError(file_ + ": the package has no entry " + entry);
  const zip_stat_t stat = StatOf(archive.get(), static_cast<zip_uint64_t>(index), file_);
  // The source points into `text` without copying it, and libzip reads it only at Close, which
  // runs before this function returns.
  zip_source_t* source = zip_source_buffer(archive.get(), text.data(), text.size(), 0);
  if (source == nullptr ||
      zip_file_replace(archive.get(), static_cast<zip_uint64_t>(index), source, 0) != 0) {
    if (source != nullptr) zip_source_free(source);
    throw LottieError(file.string() + ": cannot replace " + entry + ": " +
                      zip_strerror(archive.get()));
  }
  // If libzip does not report the old entry's method, the new entry is deflated.
  const zip_int32_t method =
      (stat.valid & ZIP_STAT_COMP_METHOD) ? stat.comp_method : ZIP_CM_DEFLATE;
  if (zip_set_file_compression(archive.get(), static_cast<zip_uint64_t>(index), method, 0) != 0 ||
      ((stat.valid & ZIP_STAT_MTIME) &&
       zip_file_set_mtime(archive.get(), static_cast<zip_uint64_t>(index), stat.mtime, 0) != 0)) {
    throw LottieError(file.string() + ": cannot write " + entry + ": " +
                      zip_strerror(archive.get()));
  }
  Close(std::move(archive), file);
}

void DotLottiePackage::WriteNew(const std::string& id, const std::string& text,
                                const std::filesystem::path& file) {
  // Version 2 with one animation named as the initial one, matching what Parse and Choose read
  // back.
  const std::string manifest = json{
      {"version", "2"},
      {"generator", "thimbleroute-host"},
      {"animations", json::array({{{"id", id}}})},
      {"initial",
       {{"animation", id}}}}.dump();
  // ZIP_TRUNCATE replaces any existing file instead of adding to it.
  Archive archive = OpenForWriting(file, ZIP_CREATE | ZIP_TRUNCATE);
  AddText(archive.get(), MANIFEST, manifest, file);
  // Written under "a/", the version 2 layout, which matches what EntryName gives for this
  // manifest.
  AddText(archive.get(), "a/" + id + ".json", text, file);
  Close(std::move(archive), file);
}

}  // namespace refhost::lottie
