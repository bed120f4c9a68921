// A hex pattern as the bytes it matches.
#include "byte_pattern.h"

namespace orvik::scan {

namespace {

// Maps an upper-case hex digit to 0 to 15. It gives nonsense for any other character, so callers
// must pass only text that IsHexText accepts.
int DigitValue(char c) { return c <= '9' ? c - '0' : c - 'A' + 10; }

}  // namespace

bool IsHexText(std::string_view text) {
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

// For example, "ABC" with odd false gives {FF,AB},{F0,C0}. With odd true it gives {0F,0A},{FF,BC}.
std::vector<ByteTest> BytePattern(std::string_view digits, bool odd) {
  std::vector<ByteTest> out;
  if (odd) {
    out.push_back({0x0F, static_cast<std::uint8_t>(DigitValue(digits.front()))});
    digits.remove_prefix(1);
  }
  for (; digits.size() >= 2; digits.remove_prefix(2))
    out.push_back(
        {0xFF, static_cast<std::uint8_t>(DigitValue(digits[0]) << 4 | DigitValue(digits[1]))});
  if (!digits.empty()) out.push_back({0xF0, static_cast<std::uint8_t>(DigitValue(digits[0]) << 4)});
  return out;
}

}  // namespace orvik::scan
