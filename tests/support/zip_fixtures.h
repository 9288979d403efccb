// Zip archives for the .lottie tests, made with libzip: entries of given text,
// stored or compressed by a given method, encrypted on request; and the raw
// bytes of an entry as they lie in an archive, to check that a copy kept them.
// Archives that no library writes (multi-disk, ZIP64 with small entries) are
// made from a plain one by changing its end record, by hand, for the refusals.
#pragma once

#include <gtest/gtest.h>
#include <zip.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

struct ZipEntry {
  std::string name;
  std::string text;
  zip_int32_t method = ZIP_CM_DEFLATE;
  bool encrypted = false;
};

inline void MakeZip(const std::filesystem::path& file, const std::vector<ZipEntry>& entries) {
  int code = 0;
  zip_t* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  ASSERT_NE(archive, nullptr) << "zip_open: " << code;
  for (const ZipEntry& entry : entries) {
    zip_source_t* source = zip_source_buffer(archive, entry.text.data(), entry.text.size(), 0);
    const zip_int64_t index = zip_file_add(archive, entry.name.c_str(), source, 0);
    ASSERT_GE(index, 0) << zip_strerror(archive);
    ASSERT_EQ(zip_set_file_compression(archive, index, entry.method, 0), 0)
        << zip_strerror(archive);
    if (entry.encrypted) {
      ASSERT_EQ(zip_file_set_encryption(archive, index, ZIP_EM_AES_256, "secret"), 0)
          << zip_strerror(archive);
    }
  }
  ASSERT_EQ(zip_close(archive), 0) << zip_strerror(archive);
}

inline std::string ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

struct RawEntry {
  std::string name;
  zip_int32_t method = 0;
  std::string compressed;  // the entry's bytes as stored in the archive
};

// Every entry, in the archive's order, with its bytes as they lie there.
inline std::vector<RawEntry> RawEntries(const std::filesystem::path& file) {
  std::vector<RawEntry> entries;
  int code = 0;
  zip_t* archive = zip_open(file.c_str(), ZIP_RDONLY, &code);
  EXPECT_NE(archive, nullptr) << file << ": zip_open: " << code;
  if (archive == nullptr) return entries;
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
    zip_stat_t stat;
    zip_stat_index(archive, i, 0, &stat);
    RawEntry entry{stat.name, stat.comp_method, std::string(stat.comp_size, '\0')};
    zip_file_t* f = zip_fopen_index(archive, i, ZIP_FL_COMPRESSED);
    EXPECT_EQ(zip_fread(f, entry.compressed.data(), entry.compressed.size()),
              static_cast<zip_int64_t>(entry.compressed.size()));
    zip_fclose(f);
    entries.push_back(std::move(entry));
  }
  zip_discard(archive);
  return entries;
}

// The offset of the end-of-central-directory record (an archive without a comment).
inline std::size_t EndRecord(const std::string& bytes) { return bytes.size() - 22; }

// The archive claims to be the second disk of several.
inline std::string AsMultiDisk(std::string bytes) {
  const std::size_t end = EndRecord(bytes);
  bytes[end + 4] = 1;  // this disk's number
  bytes[end + 6] = 1;  // the disk the directory starts on
  return bytes;
}

// The archive with a ZIP64 end record and its locator before the plain end
// record, as ZIP64 writers put them; the plain record's fields stay valid.
inline std::string AsZip64(std::string bytes) {
  const std::size_t end = EndRecord(bytes);
  auto le = [](std::uint64_t v, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return out;
  };
  auto u16 = [&](std::size_t at) {
    return static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[at])) |
           static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
  };
  auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
  const std::uint64_t entries = u16(end + 10);
  const std::uint64_t directory_size = u32(end + 12);
  const std::uint64_t directory_at = u32(end + 16);
  const std::uint64_t record_at = end;
  std::string record = "PK\x06\x06" + le(44, 8) + le(45, 2) + le(45, 2) + le(0, 4) + le(0, 4) +
                       le(entries, 8) + le(entries, 8) + le(directory_size, 8) +
                       le(directory_at, 8);
  std::string locator = "PK\x06\x07" + le(0, 4) + le(record_at, 8) + le(1, 4);
  return bytes.substr(0, end) + record + locator + bytes.substr(end);
}
