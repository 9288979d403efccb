// A block of bytes of a fixed size built at compile time, in the byte order of a
// system's property list and resource files.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// Windows: little-endian, lengths count the padding. Mac: big-endian, lengths
// count the data alone.
enum class ListForm { Windows, Mac };

// Appends to the fixed block of N bytes in the form's byte order; running past its
// end, or not filling it, stops the compilation where the block is built as a
// constant.
template <std::size_t N, ListForm Form>
class FixedBlockWriter {
 public:
  static constexpr ListForm FORM = Form;

  constexpr void Byte(std::uint32_t value) {
    if (size_ == bytes_.size()) throw "the block is larger than its fixed size";
    bytes_[size_++] = static_cast<std::uint8_t>(value & 0xFFu);
  }
  constexpr void U16(std::uint32_t value) {
    if constexpr (Form == ListForm::Windows) {
      Byte(value);
      Byte(value >> 8);
    } else {
      Byte(value >> 8);
      Byte(value);
    }
  }
  constexpr void U32(std::uint32_t value) {
    if constexpr (Form == ListForm::Windows) {
      U16(value);
      U16(value >> 16);
    } else {
      U16(value >> 16);
      U16(value);
    }
  }
  constexpr void FourCharCode(std::string_view code) {
    if (code.size() != 4) throw "a four-character code has four characters";
    U32(static_cast<std::uint32_t>(static_cast<unsigned char>(code[0])) << 24 |
        static_cast<std::uint32_t>(static_cast<unsigned char>(code[1])) << 16 |
        static_cast<std::uint32_t>(static_cast<unsigned char>(code[2])) << 8 |
        static_cast<std::uint32_t>(static_cast<unsigned char>(code[3])));
  }
  constexpr void Chars(std::string_view text) {
    for (char c : text) Byte(static_cast<unsigned char>(c));
  }
  // Zeros until the data begun at `start` fills a multiple of 4 bytes. (Windows
  // records start at offset 10, so the data's own length counts, not the offset.)
  constexpr void ZerosTo4(std::size_t start) {
    while ((size_ - start) % 4 != 0) Byte(0);
  }
  constexpr std::size_t Size() const { return size_; }
  constexpr std::array<std::uint8_t, N> Finish() const {
    if (size_ != bytes_.size()) throw "the block is smaller than its fixed size";
    return bytes_;
  }

 private:
  std::array<std::uint8_t, N> bytes_{};
  std::size_t size_ = 0;
};
