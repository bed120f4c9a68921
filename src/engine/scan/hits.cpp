// What the searchers find and what it settles.
#include "hits.h"

namespace orvik::scan {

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

}  // namespace orvik::scan
