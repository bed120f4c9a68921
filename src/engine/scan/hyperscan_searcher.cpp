// The Hyperscan searcher: a list's database and the streams through it.
#include "hyperscan_searcher.h"

#include <utility>

#include "byte_pattern.h"

namespace orvik::scan {

namespace {

// Lower-case escapes such as \xab make every byte a literal in the expression, so no pattern byte
// can act as regex syntax.
std::string ByteEscape(int value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  return {'\\', 'x', kDigits[(value >> 4) & 15], kDigits[value & 15]};
}

std::string Expression(const std::vector<ByteTest>& bytes) {
  std::string out;
  for (const ByteTest& t : bytes) {
    if (t.mask == 0xFF) {
      out += ByteEscape(t.value);
    } else if (t.mask == 0xF0) {  // any byte whose high nibble is the digit
      // The value's low nibble is zero, so the range fixes only the high nibble. For example, 0xC0
      // gives [\xc0-\xcf].
      out += '[' + ByteEscape(t.value) + '-' + ByteEscape(t.value | 15) + ']';
    } else {  // any byte whose low nibble is the digit
      out += '[';
      // Lists all sixteen bytes with this low nibble. For example, value 0x0A gives \x0a, \x1a, up
      // to \xfa.
      for (int high = 0; high < 16; ++high) out += ByteEscape(high << 4 | t.value);
      out += ']';
    }
  }
  return out;
}

}  // namespace

std::unique_ptr<const HyperscanProgram> HyperscanProgram::Compile(
    const std::vector<std::string>& patterns) {
  // The platform check runs once per process. Every later call reuses its answer.
  static const bool usable = hs_valid_platform() == HS_SUCCESS;
  if (!usable) return nullptr;
  std::vector<std::string> expressions;
  std::vector<unsigned> flags, ids;
  std::vector<std::int64_t> span;
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    const std::string& p = patterns[i];
    for (int odd = 0; odd < 2; ++odd) {
      const auto id = static_cast<unsigned>(2 * i + static_cast<std::size_t>(odd));
      const auto m = static_cast<std::int64_t>(p.size());
      // Every pattern pushes both spans, even one it skips, so span_ stays indexed by id. An even
      // start spans (m+1)/2 bytes and an odd start m/2+1. For example, m = 4 gives 2 and 3.
      span.push_back(odd ? m / 2 + 1 : (m + 1) / 2);
      if (p.empty() || !IsHexText(p)) continue;  // never occurs in hex text
      expressions.push_back(Expression(BytePattern(p, odd != 0)));
      // Each expression reports at most once per stream. Hits keeps only a pattern's first
      // occurrence anyway.
      flags.push_back(HS_FLAG_SINGLEMATCH);
      ids.push_back(id);
    }
  }
  std::vector<const char*> text;
  for (const auto& e : expressions) text.push_back(e.c_str());
  hs_database_t* db = nullptr;
  hs_compile_error_t* error = nullptr;
  // An empty or all-skipped list yields no program, just as a failed compile does.
  if (text.empty() ||
      hs_compile_multi(text.data(), flags.data(), ids.data(), static_cast<unsigned>(text.size()),
                       HS_MODE_STREAM, nullptr, &db, &error) != HS_SUCCESS) {
    if (error) hs_free_compile_error(error);
    return nullptr;
  }
  // This scratch space is only a prototype that each searcher clones.
  hs_scratch_t* prototype = nullptr;
  if (hs_alloc_scratch(db, &prototype) != HS_SUCCESS) {
    hs_free_database(db);
    return nullptr;
  }
  return std::unique_ptr<const HyperscanProgram>(
      new HyperscanProgram(db, prototype, std::move(span)));
}

HyperscanProgram::~HyperscanProgram() {
  hs_free_scratch(prototype_);
  hs_free_database(db_);
}

std::unique_ptr<HyperscanSearcher> HyperscanSearcher::Open(const HyperscanProgram& program,
                                                           Hits& hits, std::int64_t base) {
  hs_scratch_t* scratch = nullptr;
  if (hs_clone_scratch(program.prototype(), &scratch) != HS_SUCCESS) return nullptr;
  hs_stream_t* stream = nullptr;
  if (hs_open_stream(program.db(), 0, &stream) != HS_SUCCESS) {
    hs_free_scratch(scratch);
    return nullptr;
  }
  return std::unique_ptr<HyperscanSearcher>(
      new HyperscanSearcher(program, scratch, stream, hits, base));
}

HyperscanSearcher::~HyperscanSearcher() {
  // After Finish the stream is already null. Closing here passes no callback, so pending matches
  // are dropped.
  if (stream_) hs_close_stream(stream_, nullptr, nullptr, nullptr);
  hs_free_scratch(scratch_);
}

bool HyperscanSearcher::Feed(const unsigned char* data, std::size_t n) {
  // Hyperscan takes an unsigned length; blocks stay far below that.
  return hs_scan_stream(stream_, reinterpret_cast<const char*>(data), static_cast<unsigned>(n), 0,
                        scratch_, &HyperscanSearcher::OnMatch, this) == HS_SUCCESS;
}

bool HyperscanSearcher::Finish() {
  // Taking the stream out keeps the destructor from closing it a second time. This close still
  // reports matches that end at the stream's end.
  hs_stream_t* stream = std::exchange(stream_, nullptr);
  return hs_close_stream(stream, scratch_, &HyperscanSearcher::OnMatch, this) == HS_SUCCESS;
}

// `to` is the stream offset just past the match; the expressions have a
// fixed length, so the start follows from it.
int HyperscanSearcher::OnMatch(unsigned id, unsigned long long /*from*/, unsigned long long to,
                               unsigned /*flags*/, void* context) {
  auto* self = static_cast<HyperscanSearcher*>(context);
  // For example, base 1000, to 5 and span 2 give start 1003. Id 3 then records pattern 1 at digit
  // 2007.
  const std::int64_t start = self->base_ + static_cast<std::int64_t>(to) - self->program_.Span(id);
  self->hits_.Record(id / 2, 2 * start + (id & 1));
  // Returning zero lets the scan go on; a non-zero value would stop it.
  return 0;
}

}  // namespace orvik::scan
