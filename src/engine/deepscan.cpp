#include "deepscan.h"

#include <algorithm>

#include "hex.h"

namespace orvik {

// Literal chunked walk; to be replaced by the block scanner.
std::int32_t ScanFile(InputFile& file, const std::vector<std::string>& patterns,
                      ScanObserver* observer) {
  if (patterns.empty()) return -1;
  std::size_t longest = 0;
  for (const auto& p : patterns) {
    if (p.empty()) return -1;
    longest = std::max(longest, p.size());
  }
  if (longest > 254) return -1;
  const std::int64_t size = file.Size();
  if (observer) observer->ScanStarted(size);
  std::int32_t result = -1;
  unsigned char buf[256];
  std::int64_t pos = 0;
  for (;;) {
    const std::int64_t n = file.ReadAt(pos, buf, sizeof buf);
    const std::string hex = BufToHex(buf, n);
    for (std::size_t i = 0; i < patterns.size() && result < 0; ++i)
      if (hex.find(patterns[i]) != std::string::npos) result = static_cast<std::int32_t>(i);
    if (result >= 0 || n < 256) break;
    pos += static_cast<std::int64_t>(255 - longest);
    if (observer) {
      observer->ScanProgress(pos);
      observer->ScanIdle();
    }
  }
  if (observer) observer->ScanFinished();
  return result;
}

}  // namespace orvik
