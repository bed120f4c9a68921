// libmagic through Orvik's wrapper over arbitrary bytes, as a fragment that
// the chain left unidentified would reach it.
//
// Holds: the answer is "" or a full stop and 1 to 16 lower-case letters or
// digits (safe to append to a file name); the same bytes give the same
// answer again; the wrapper reads no further than its bound; what the run
// would choose is the answer or nothing for a gap, .zip or the answer for a
// ZIP, and .exe or .dll for a program.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "reference_walk.h"
#include "second_opinion.h"

namespace {

orvik::SecondOpinion& Magic() {
  static const std::unique_ptr<orvik::SecondOpinion> magic = [] {
    std::string why;
    auto opened = orvik::OpenMagic(why);
    if (!opened) std::abort();  // no database: nothing to fuzz
    return opened;
  }();
  return *magic;
}

bool WellFormed(std::string_view ext) {
  if (ext.empty()) return true;
  if (ext.size() < 2 || ext.size() > 17 || ext[0] != '.') return false;
  for (char c : ext.substr(1))
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  orvik::test::MemoryFile file(bytes);
  const orvik::Opinion first = Magic().Ask(file);
  if (file.furthest() > static_cast<std::int64_t>(orvik::kMagicBytes)) std::abort();
  if (!WellFormed(first.ext)) std::abort();
  if (first.failed && !first.ext.empty()) std::abort();

  orvik::test::MemoryFile again(bytes);
  const orvik::Opinion second = Magic().Ask(again);
  if (second.ext != first.ext || second.failed != first.failed) std::abort();

  const std::string gap = orvik::ChosenExt("", first.ext);
  if (gap != first.ext && !gap.empty()) std::abort();
  const std::string zip = orvik::ChosenExt(".zip", first.ext);
  if (zip != ".zip" && zip != first.ext) std::abort();
  const std::string exe = orvik::ChosenExt(".exe", first.ext);
  if (exe != ".exe" && exe != ".dll") std::abort();
  return 0;
}
