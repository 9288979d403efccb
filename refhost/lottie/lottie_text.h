// Text for the reader's messages: names quoted or listed on one line, JSON
// pointer tokens.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace refhost::lottie {

// A name as a JSON string ("Road/Group 1"), escapes and all.
std::string Quote(std::string_view text);

// The text with control characters written as escapes, so that a message built
// from names in the file stays on one line.
std::string OneLine(std::string_view text);

// A key as a JSON pointer token: "~" and "/" escaped.
std::string PointerToken(std::string_view key);

// A number as the file would write it: "12.5", "29.97", "-3".
std::string FormatNumber(double value);

// "A, B, C", cut after `most` items with ", ... (N in all)".
std::string JoinCut(const std::vector<std::string>& items, std::size_t most = 20);

}  // namespace refhost::lottie
