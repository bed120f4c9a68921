// What the searchers find and what it settles.
#include "hits.h"

#include <algorithm>

namespace orvik::scan {

void Hits::Record(std::size_t i, std::int64_t digit) {
  if (digit >= first_[i]) return;
  first_[i] = digit;
  settled_at_ = std::min(settled_at_, ChunkOf(i) * step_ + kChunk);
}

std::int32_t Hits::Answer() const {
  std::int32_t best = -1;
  std::int64_t best_chunk = 0;
  for (std::size_t i = 0; i < first_.size(); ++i) {
    if (first_[i] == kNotFound) continue;
    const std::int64_t chunk = ChunkOf(i);
    if (best < 0 || chunk < best_chunk) best = static_cast<std::int32_t>(i), best_chunk = chunk;
  }
  return best;
}

// The earliest chunk of the part that holds the first occurrence of pattern
// i whole. An occurrence that lies at or after the part's first chunk's
// start and whole in an earlier chunk lies whole in that first one too,
// since chunks only grow later.
std::int64_t Hits::ChunkOf(std::size_t i) const {
  const std::int64_t over = first_[i] + length_[i] - 2 * kChunk;
  return std::max(first_chunk_, over <= 0 ? 0 : (over + 2 * step_ - 1) / (2 * step_));
}

}  // namespace orvik::scan
