// Bytes to upper-case hex text, two digits per byte, high nibble first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvik {

// Hex text of the first `count` bytes of `buf`; empty for count <= 0.
std::string BufToHex(const void* buf, std::int64_t count);

// Appends the hex text of n bytes to out (no allocation per byte).
void AppendHex(std::string& out, const void* buf, std::size_t n);

// Removes characters with codes 0..32 at both ends.
std::string_view Trim(std::string_view text);

}  // namespace orvik
