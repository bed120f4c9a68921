// The Hyperscan searcher, where the build has Hyperscan: it streams the
// blocks through a database of both byte patterns of every pattern, and the
// stream carries occurrences across block edges.
#pragma once

#include <hs/hs.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "hits.h"

namespace orvik::scan {

// A list's database, compiled on the first scan that wants it. Expression
// 2i finds pattern i at even digit positions, 2i + 1 at odd ones. Each scan
// clones the prototype scratch space, so scans never share one, not even a
// scan started from an observer call in the middle of another.
class HyperscanProgram {
 public:
  // Null when Hyperscan cannot run here or refuses the list.
  static std::unique_ptr<const HyperscanProgram> Compile(const std::vector<std::string>& patterns);
  ~HyperscanProgram();
  HyperscanProgram(const HyperscanProgram&) = delete;
  HyperscanProgram& operator=(const HyperscanProgram&) = delete;

  hs_database_t* db() const { return db_; }
  hs_scratch_t* prototype() const { return prototype_; }
  std::int64_t Span(unsigned id) const { return span_[id]; }  // bytes that expression `id` spans

 private:
  HyperscanProgram(hs_database_t* db, hs_scratch_t* prototype, std::vector<std::int64_t> span)
      : db_(db), prototype_(prototype), span_(std::move(span)) {}
  hs_database_t* db_;
  hs_scratch_t* prototype_;
  std::vector<std::int64_t> span_;
};

class HyperscanSearcher : public Searcher {
 public:
  // `base`: the file offset of the first byte fed. Null when Hyperscan
  // cannot open a stream.
  static std::unique_ptr<HyperscanSearcher> Open(const HyperscanProgram& program, Hits& hits,
                                                 std::int64_t base);
  ~HyperscanSearcher() override;
  HyperscanSearcher(const HyperscanSearcher&) = delete;
  HyperscanSearcher& operator=(const HyperscanSearcher&) = delete;

  bool Feed(const unsigned char* data, std::size_t n) override;
  bool Finish() override;

 private:
  HyperscanSearcher(const HyperscanProgram& program, hs_scratch_t* scratch, hs_stream_t* stream,
                    Hits& hits, std::int64_t base)
      : program_(program), scratch_(scratch), stream_(stream), hits_(hits), base_(base) {}

  static int OnMatch(unsigned id, unsigned long long from, unsigned long long to, unsigned flags,
                     void* context);

  const HyperscanProgram& program_;
  hs_scratch_t* scratch_;
  hs_stream_t* stream_;
  Hits& hits_;
  std::int64_t base_;
};

}  // namespace orvik::scan
