/*
 * Converts text between UTF-8 and the UTF-16 held in std::wstring, in both directions. Utf8ToWide
 * decodes sequence by sequence and splits values above U+FFFF into surrogate pairs. WideToUtf8
 * joins valid pairs and hands each value to AppendUtf8, so lone surrogates round-trip as
 * three-byte forms.
 */
#include "unicode.h"

#include <cerrno>
#include <utility>

namespace orvik {

namespace {

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

int Utf8ToWide(std::string_view utf8, std::wstring& wide) {
  std::wstring out;
  out.reserve(utf8.size());
  const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t n = utf8.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned char b = s[i];
    char32_t c;
    std::size_t len;
    if (b < 0x80) {
      c = b;
      len = 1;
    } else if (b >= 0xC2 && b <= 0xDF) {
      c = b & 0x1F;
      len = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      c = b & 0x0F;
      len = 3;
    } else if (b >= 0xF0 && b <= 0xF4) {
      c = b & 0x07;
      len = 4;
    } else {
      // Reached by stray continuation bytes, 0xC0/0xC1 (which only start overlong two-byte forms)
      // and 0xF5 and above (which start values past U+10FFFF).
      return EILSEQ;
    }
    // A sequence cut off by the end of the input is refused, not read past.
    if (i + len > n) return EILSEQ;
    for (std::size_t k = 1; k < len; ++k) {
      if (!IsContinuation(s[i + k])) return EILSEQ;
      c = (c << 6) | (s[i + k] & 0x3F);
    }
    // Overlong forms and values past U+10FFFF; encoded surrogates (WTF-8)
    // are let through on purpose.
    if ((len == 3 && c < 0x800) || (len == 4 && (c < 0x10000 || c > 0x10FFFF))) return EILSEQ;
    if (c >= 0x10000) {
      // Worked example: U+1F600 minus 0x10000 is 0xF600. Its top ten bits 0x3D give 0xD83D, and
      // its low ten bits 0x200 give 0xDE00.
      c -= 0x10000;
      out += static_cast<wchar_t>(0xD800 + (c >> 10));
      out += static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<wchar_t>(c);
    }
    i += len;
  }
  // Assigned only on success, so `wide` is left unchanged when any error returns early.
  wide = std::move(out);
  return 0;
}

std::string WideToUtf8(std::wstring_view wide) {
  std::string out;
  out.reserve(wide.size());
  for (std::size_t i = 0; i < wide.size(); ++i) {
    // Only the low 16 bits of each unit are read, even where wchar_t is wider.
    char32_t c = static_cast<char16_t>(wide[i]);
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size()) {
      const char32_t low = static_cast<char16_t>(wide[i + 1]);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    // A lone high or low surrogate arrives here unjoined and is written as three bytes, which
    // Utf8ToWide accepts again.
    AppendUtf8(out, c);
  }
  return out;
}

}  // namespace orvik
