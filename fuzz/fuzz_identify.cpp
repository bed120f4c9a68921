// The header chain over arbitrary bytes: the first 128 bytes as hex text
// through IdentifyExt, with the confirmed rows scanning the whole input as
// the fragment's content.
//
// Holds: the hex text has two upper-case digits per header byte; the answer
// is "" or one of the chain's extensions (a full stop, then lower case);
// the same bytes give the same answer again.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "scan.h"
#include "hex.h"
#include "reference_walk.h"
#include "signatures.h"

namespace {

const std::set<std::string_view>& Extensions() {
  static const std::set<std::string_view> all = [] {
    std::set<std::string_view> s;
    for (const auto& row : orvik::HeaderRows()) s.insert(row.extension);
    for (const auto& row : orvik::ConfirmedRows())
      for (std::string_view e : row.extension)
        if (!e.empty()) s.insert(e);
    return s;
  }();
  return all;
}

bool WellFormed(std::string_view ext) {
  if (ext.size() < 2 || ext[0] != '.') return false;
  for (char c : ext.substr(1))
    if (c >= 'A' && c <= 'Z') return false;
  return true;
}

std::string Identify(const std::string& bytes, const std::string& hex) {
  orvik::test::MemoryFile file(bytes);
  return orvik::IdentifyExt(hex, [&](const orvik::ScanRule& rule) {
    return orvik::ScanFile(file, rule);
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t header = std::min<std::size_t>(size, 128);
  const std::string hex = orvik::BufToHex(data, static_cast<std::int64_t>(header));

  if (hex.size() != 2 * header) std::abort();
  for (char c : hex)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) std::abort();

  const std::string ext = Identify(bytes, hex);
  if (!ext.empty() && (!WellFormed(ext) || !Extensions().count(ext))) std::abort();
  if (Identify(bytes, hex) != ext) std::abort();
  return 0;
}
