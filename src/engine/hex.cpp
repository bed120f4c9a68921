/*
 * Turns bytes into hex through a 512-character table computed at compile time, and trims blanks
 * from a string view; BufToHex wraps AppendHex, which grows the string once and fills its new tail
 * in place.
 */
#include "hex.h"

#include <array>

namespace orvik {

namespace {

// Byte b's two digits sit at 2*b and 2*b+1: byte 0xA7 (167) gives t[334]='A' and t[335]='7'.
constexpr std::array<char, 512> MakeTable() {
  constexpr char kDigits[] = "0123456789ABCDEF";
  std::array<char, 512> t{};
  for (int b = 0; b < 256; ++b) {
    t[static_cast<std::size_t>(2 * b)] = kDigits[b >> 4];
    t[static_cast<std::size_t>(2 * b + 1)] = kDigits[b & 15];
  }
  return t;
}

constexpr std::array<char, 512> kTable = MakeTable();

}  // namespace

void AppendHex(std::string& out, const void* buf, std::size_t n) {
  const std::size_t at = out.size();
  out.resize(at + 2 * n);
  const auto* p = static_cast<const unsigned char*>(buf);
  char* o = out.data() + at;
  for (std::size_t i = 0; i < n; ++i) {
    o[2 * i] = kTable[2u * p[i]];
    o[2 * i + 1] = kTable[2u * p[i] + 1];
  }
}

std::string BufToHex(const void* buf, std::int64_t count) {
  std::string out;
  // Checking count first keeps a negative count from wrapping when cast to size_t.
  if (count > 0) AppendHex(out, buf, static_cast<std::size_t>(count));
  return out;
}

std::string_view Trim(std::string_view text) {
  // The unsigned cast keeps bytes above 127 from counting as blank.
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace orvik
