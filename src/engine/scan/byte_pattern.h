// A hex pattern as the bytes it matches, the form both searchers and the
// rule work with: a pattern found at an even digit is a run of whole bytes,
// one at an odd digit starts and may end half-way into a byte.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace orvik::scan {

// Whether `text` is upper-case hex digits only; nothing else ever occurs in
// a file's hex text.
bool IsHexText(std::string_view text);

// One byte of a byte pattern: the data byte b matches when (b & mask) == value.
struct ByteTest {
  std::uint8_t mask;
  std::uint8_t value;
  bool operator==(const ByteTest&) const = default;
};

// The bytes of `digits` starting at a high (odd = false) or a low (odd =
// true) nibble: an odd start tests the low nibble of its first byte, an odd
// end the high nibble of its last.
std::vector<ByteTest> BytePattern(std::string_view digits, bool odd);

}  // namespace orvik::scan
