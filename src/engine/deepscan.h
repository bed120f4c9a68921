// Whole-file confirmation: which pattern of a list a file holds first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "files.h"

namespace orvik {

// What a scan tells the window while it reads.
class ScanObserver {
 public:
  virtual ~ScanObserver() = default;
  virtual void ScanStarted(std::int64_t size) = 0;     // before the first read
  virtual void ScanProgress(std::int64_t position) = 0;  // read point, never past size
  virtual void ScanFinished() = 0;                       // on every way out
  virtual void ScanIdle() = 0;                           // let the window process events
};

// The index of the pattern that the chunked walk finds first, or -1.
//
// The walk: chunks of 256 bytes, each starting 255 - L bytes after the one
// before (L = longest pattern in hex digits); a pattern occurs in a chunk when
// its digits are a substring of the chunk's hex text at any digit position;
// the first chunk holding any pattern decides, the lowest index within it.
// Patterns are upper-case hex texts. An empty list, an empty pattern or
// L > 254 gives -1 without reading.
std::int32_t ScanFile(InputFile& file, const std::vector<std::string>& patterns,
                      ScanObserver* observer = nullptr);

}  // namespace orvik
