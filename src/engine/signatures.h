// The chain of 45 signature rules over a header's hex text.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "scan.h"

namespace orvik {

enum class Condition {
  Present,               // the single pattern occurs
  AnyPresent,            // at least one pattern occurs
  PresentSecondAbsent,   // the first occurs and the second does not
};

struct HeaderRow {
  int number;
  std::vector<std::string_view> patterns;
  Condition condition;
  std::string_view extension;
};

struct ConfirmedRow {
  int number;
  std::string_view header;                  // names the candidate family
  std::vector<std::string_view> list;       // what the deep scan looks for
  std::vector<std::string_view> extension;  // by scan index; "" maps to nothing
};

std::span<const HeaderRow> HeaderRows();
std::span<const ConfirmedRow> ConfirmedRows();

// Runs a deep scan of the open file for a confirmed row's prepared list
// (rule.patterns() is the list); returns the index found or -1.
using DeepScan = std::function<std::int32_t(const ScanRule& rule)>;

// The extension of the first row whose condition holds on `hex`, or "".
// A confirmed row whose header pattern occurs ends the chain: its scan's
// mapped result is the answer, also when that is "".
std::string IdentifyExt(std::string_view hex, const DeepScan& scan);

// The same walk, also telling which row decided: its number, or 0 when no
// row's condition held. A confirmed row decides also when its scan finds
// nothing, so a row with "" is possible.
struct ChainAnswer {
  std::string ext;
  int row = 0;
};
ChainAnswer IdentifyExtRow(std::string_view hex, const DeepScan& scan);

// Substring test on hex text, at any digit position.
inline bool Occurs(std::string_view hex, std::string_view pattern) {
  return hex.find(pattern) != std::string_view::npos;
}

}  // namespace orvik
