// The portable searcher: its tables, built once per list, and the search
// with them, block by block.
#include "portable_searcher.h"

#include <algorithm>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define ORVIK_SSE2 1
#endif
// GCC and Clang (MinGW's GCC too) build an SSSE3 and an AVX2 pass beside the
// SSE2 one and take the widest the processor has. All mark the same positions.
#if defined(ORVIK_SSE2) && defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define ORVIK_WIDE_PASSES 1
#endif

namespace orvik::scan {

namespace {

// How often a data byte passes a test, in 256ths, guessed for what
// fragments hold: runs of zeros first, then text (blanks, lower-case
// letters) and 0xFF.
double Frequency(ByteTest t) {
  if (t.mask == 0) return 256;
  if (t.mask != 0xFF) return t.value == 0 ? 48 : 16;
  if (t.value == 0x00) return 32;
  if (t.value == 0x20 || t.value == 0xFF) return 8;
  if (t.value >= 'a' && t.value <= 'z') return 4;
  return 1;
}

}  // namespace

PortableProgram::PortableProgram(const std::vector<std::string>& patterns) {
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    if (!IsHexText(patterns[i]) || patterns[i].empty()) continue;  // never occurs in hex text
    for (std::uint32_t odd = 0; odd < 2; ++odd) {
      const std::vector<ByteTest> bytes = BytePattern(patterns[i], odd != 0);
      variants_.push_back({static_cast<std::uint32_t>(i), odd,
                           static_cast<std::uint32_t>(bytes.size()),
                           static_cast<std::uint32_t>(tests_.size())});
      tests_.insert(tests_.end(), bytes.begin(), bytes.end());
      max_span_ = std::max(max_span_, bytes.size());
    }
  }

  // The anchor of a variant at offset j, and the same packed into a number.
  auto anchor_at = [&](const Variant& v, std::uint32_t j) {
    return Anchor{tests_[v.at + j], j + 1 < v.span ? tests_[v.at + j + 1] : ByteTest{0, 0}};
  };
  auto pack = [](Anchor a) {
    return std::uint32_t{a.first.mask} << 24 | std::uint32_t{a.first.value} << 16 |
           std::uint32_t{a.second.mask} << 8 | a.second.value;
  };
  auto unpack = [](std::uint32_t k) {
    auto byte = [k](int shift) { return static_cast<std::uint8_t>(k >> shift); };
    return Anchor{{byte(24), byte(16)}, {byte(8), byte(0)}};
  };
  // Anchors, greedily: the one shared by the most byte patterns not yet
  // anchored, rare ones first, until every one has an anchor. Each anchor
  // costs the vector pass as much as false alarms at a rate of 1/256.
  constexpr double kAnchorCost = 1;
  std::vector<std::uint32_t> offset(variants_.size());
  std::vector<bool> done(variants_.size());
  std::vector<std::uint32_t> keys, mine;
  for (std::size_t left = variants_.size(); left > 0;) {
    keys.clear();  // each uncovered variant's anchors, each once
    for (std::size_t v = 0; v < variants_.size(); ++v) {
      if (done[v]) continue;
      mine.clear();
      for (std::uint32_t j = 0; j < variants_[v].span; ++j)
        mine.push_back(pack(anchor_at(variants_[v], j)));
      std::sort(mine.begin(), mine.end());
      keys.insert(keys.end(), mine.begin(), std::unique(mine.begin(), mine.end()));
    }
    std::sort(keys.begin(), keys.end());
    Anchor best{};
    double best_score = -1;
    for (std::size_t i = 0, j = 0; i < keys.size(); i = j) {
      while (j < keys.size() && keys[j] == keys[i]) ++j;
      const Anchor a = unpack(keys[i]);
      // Adjacent bytes go together in real data far more than by chance
      // (letters in words, zeros in runs): the pair is guessed at 1/16 of
      // the product, not 1/256.
      const double score = static_cast<double>(j - i) /
                           (Frequency(a.first) * Frequency(a.second) / 16 + kAnchorCost);
      if (score > best_score) best_score = score, best = a;
    }
    anchors_.push_back(best);
    for (std::size_t v = 0; v < variants_.size(); ++v) {
      if (done[v]) continue;
      for (std::uint32_t j = 0; j < variants_[v].span; ++j) {
        if (anchor_at(variants_[v], j) == best) {
          offset[v] = j;
          done[v] = true;
          --left;
          break;
        }
      }
    }
  }

  // Each byte value lists the byte patterns whose anchor's first byte it passes.
  std::array<std::vector<Entry>, 256> by_byte;
  for (std::size_t v = 0; v < variants_.size(); ++v) {
    const ByteTest t = tests_[variants_[v].at + offset[v]];
    for (unsigned b = 0; b < 256; ++b)
      if ((b & t.mask) == t.value) by_byte[b].push_back({static_cast<std::uint32_t>(v), offset[v]});
  }
  for (unsigned b = 0; b < 256; ++b) {
    first_[b] = static_cast<std::uint32_t>(entries_.size());
    entries_.insert(entries_.end(), by_byte[b].begin(), by_byte[b].end());
  }
  first_[256] = static_cast<std::uint32_t>(entries_.size());
#ifndef ORVIK_SSE2
  anchors_.clear();
#endif
  if (anchors_.size() > kMaxAnchors) anchors_.clear();

  auto bits = [](ByteTest t, std::uint8_t* lo, std::uint8_t* hi, std::uint8_t bit) {
    for (unsigned nibble = 0; nibble < 16; ++nibble) {
      if ((nibble & t.mask & 15u) == (t.value & 15u)) lo[nibble] |= bit;
      if ((nibble & t.mask >> 4) == (t.value >> 4)) hi[nibble] |= bit;
    }
  };
  for (std::size_t a = 0; a < anchors_.size(); ++a) {
    if (a % 8 == 0) nibbles_.emplace_back();
    NibbleTables& t = nibbles_.back();
    const auto bit = static_cast<std::uint8_t>(1u << (a % 8));
    bits(anchors_[a].first, t.lo1, t.hi1, bit);
    bits(anchors_[a].second, t.lo2, t.hi2, bit);
  }
}

namespace {

// The widest vector pass this processor runs.
VectorWidth WidestVectors() {
#if defined(ORVIK_WIDE_PASSES)
  static const VectorWidth widest = __builtin_cpu_supports("avx2")    ? VectorWidth::kAvx2
                                    : __builtin_cpu_supports("ssse3") ? VectorWidth::kSsse3
                                                                      : VectorWidth::kSse2;
  return widest;
#elif defined(ORVIK_SSE2)
  return VectorWidth::kSse2;
#else
  return VectorWidth::kNone;
#endif
}

VectorWidth VectorWidthFor(ScanOptions::Vectors asked) {
  VectorWidth width = VectorWidth::kAvx2;
  switch (asked) {
    case ScanOptions::Vectors::kBest:
      break;
    case ScanOptions::Vectors::kSsse3:
      width = VectorWidth::kSsse3;
      break;
    case ScanOptions::Vectors::kSse2:
      width = VectorWidth::kSse2;
      break;
    case ScanOptions::Vectors::kNone:
      width = VectorWidth::kNone;
      break;
  }
  return std::min(width, WidestVectors());
}

// The vector passes. Each marks the positions of a block, from its start,
// where some anchor stands, hands every run of positions that holds marks to
// `marked(pos, marks, stop)` (bit i of marks: position pos + i), which may
// lower `stop`, and returns the first position it did not look at. The last
// position of a block has no byte after it here.

#ifdef ORVIK_SSE2
// Both bytes of every anchor compared sixteen positions at a time; SSE2 has
// no byte shuffle for the tables.
template <typename Marked>
std::size_t MarkSse2(const PortableProgram& program, const unsigned char* data, std::size_t n,
                     std::size_t& stop, Marked marked) {
  const std::vector<PortableProgram::Anchor>& anchors = program.anchors();
  // Anchors of two whole bytes need no masking; they come first.
  constexpr std::size_t kMax = PortableProgram::kMaxAnchors;
  __m128i m1[kMax], v1[kMax], m2[kMax], v2[kMax];
  std::size_t exact = 0, count = 0;
  for (int pass = 0; pass < 2; ++pass) {
    for (const PortableProgram::Anchor& a : anchors) {
      if ((a.first.mask == 0xFF && a.second.mask == 0xFF) != (pass == 0)) continue;
      m1[count] = _mm_set1_epi8(static_cast<char>(a.first.mask));
      v1[count] = _mm_set1_epi8(static_cast<char>(a.first.value));
      m2[count] = _mm_set1_epi8(static_cast<char>(a.second.mask));
      v2[count] = _mm_set1_epi8(static_cast<char>(a.second.value));
      ++count;
    }
    if (pass == 0) exact = count;
  }
  std::size_t pos = 0;
  for (; pos + 16 <= std::min(stop, n - 1); pos += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + pos));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + pos + 1));
    __m128i any = _mm_setzero_si128();
    for (std::size_t a = 0; a < exact; ++a)
      any = _mm_or_si128(any, _mm_and_si128(_mm_cmpeq_epi8(x, v1[a]), _mm_cmpeq_epi8(y, v2[a])));
    for (std::size_t a = exact; a < count; ++a)
      any = _mm_or_si128(any, _mm_and_si128(_mm_cmpeq_epi8(_mm_and_si128(x, m1[a]), v1[a]),
                                            _mm_cmpeq_epi8(_mm_and_si128(y, m2[a]), v2[a])));
    if (const auto marks = static_cast<unsigned>(_mm_movemask_epi8(any))) marked(pos, marks, stop);
  }
  return pos;
}
#endif

#ifdef ORVIK_WIDE_PASSES
// The nibble tables looked up with byte shuffles: four lookups and three
// ANDs test every anchor of a group at 16 (SSSE3) or 32 (AVX2) positions,
// however many anchors the group holds.
template <int kGroups, typename Marked>
__attribute__((target("ssse3"))) std::size_t MarkSsse3(const PortableProgram& program,
                                                       const unsigned char* data, std::size_t n,
                                                       std::size_t& stop, Marked marked) {
  __m128i t[4 * kGroups];
  for (int g = 0; g < kGroups; ++g) {
    const PortableProgram::NibbleTables& tables = program.nibbles()[static_cast<std::size_t>(g)];
    t[4 * g + 0] = _mm_load_si128(reinterpret_cast<const __m128i*>(tables.lo1));
    t[4 * g + 1] = _mm_load_si128(reinterpret_cast<const __m128i*>(tables.hi1));
    t[4 * g + 2] = _mm_load_si128(reinterpret_cast<const __m128i*>(tables.lo2));
    t[4 * g + 3] = _mm_load_si128(reinterpret_cast<const __m128i*>(tables.hi2));
  }
  const __m128i low = _mm_set1_epi8(0x0F), zero = _mm_setzero_si128();
  auto marks = [&](const unsigned char* at) __attribute__((target("ssse3"))) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1));
    const __m128i xl = _mm_and_si128(x, low), xh = _mm_and_si128(_mm_srli_epi16(x, 4), low);
    const __m128i yl = _mm_and_si128(y, low), yh = _mm_and_si128(_mm_srli_epi16(y, 4), low);
    __m128i any = zero;
    for (int g = 0; g < kGroups; ++g)
      any = _mm_or_si128(
          any, _mm_and_si128(_mm_and_si128(_mm_shuffle_epi8(t[4 * g], xl),
                                           _mm_shuffle_epi8(t[4 * g + 1], xh)),
                             _mm_and_si128(_mm_shuffle_epi8(t[4 * g + 2], yl),
                                           _mm_shuffle_epi8(t[4 * g + 3], yh))));
    return ~static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(any, zero))) & 0xFFFFu;
  };
  std::size_t pos = 0;
  for (; pos + 32 <= std::min(stop, n - 1); pos += 32) {
    const std::uint64_t found = marks(data + pos) | marks(data + pos + 16) << 16;
    if (found != 0) marked(pos, found, stop);
  }
  return pos;
}

template <int kGroups, typename Marked>
__attribute__((target("avx2"))) std::size_t MarkAvx2(const PortableProgram& program,
                                                     const unsigned char* data, std::size_t n,
                                                     std::size_t& stop, Marked marked) {
  __m256i t[4 * kGroups];
  for (int g = 0; g < kGroups; ++g) {
    const PortableProgram::NibbleTables& tables = program.nibbles()[static_cast<std::size_t>(g)];
    const std::uint8_t* table[4] = {tables.lo1, tables.hi1, tables.lo2, tables.hi2};
    for (int k = 0; k < 4; ++k)
      t[4 * g + k] = _mm256_broadcastsi128_si256(
          _mm_load_si128(reinterpret_cast<const __m128i*>(table[k])));
  }
  const __m256i low = _mm256_set1_epi8(0x0F), zero = _mm256_setzero_si256();
  auto marks = [&](const unsigned char* at) __attribute__((target("avx2"))) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1));
    const __m256i xl = _mm256_and_si256(x, low);
    const __m256i xh = _mm256_and_si256(_mm256_srli_epi16(x, 4), low);
    const __m256i yl = _mm256_and_si256(y, low);
    const __m256i yh = _mm256_and_si256(_mm256_srli_epi16(y, 4), low);
    __m256i any = zero;
    for (int g = 0; g < kGroups; ++g)
      any = _mm256_or_si256(
          any, _mm256_and_si256(_mm256_and_si256(_mm256_shuffle_epi8(t[4 * g], xl),
                                                 _mm256_shuffle_epi8(t[4 * g + 1], xh)),
                                _mm256_and_si256(_mm256_shuffle_epi8(t[4 * g + 2], yl),
                                                 _mm256_shuffle_epi8(t[4 * g + 3], yh))));
    return std::uint64_t{
        ~static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(any, zero)))};
  };
  std::size_t pos = 0;
  for (; pos + 64 <= std::min(stop, n - 1); pos += 64) {
    const std::uint64_t found = marks(data + pos) | marks(data + pos + 32) << 32;
    if (found != 0) marked(pos, found, stop);
  }
  return pos;
}
#endif

}  // namespace

PortableSearcher::PortableSearcher(const PortableProgram& program, Hits& hits, std::int64_t base,
                                   ScanOptions::Vectors vectors)
    : program_(program), hits_(hits), base_(base), vectors_(VectorWidthFor(vectors)) {}

bool PortableSearcher::Feed(const unsigned char* data, std::size_t n) {
  const std::size_t keep = program_.max_span() - 1;  // an unfinished occurrence is this short
  if (!tail_.empty()) {
    // Occurrences that start in the kept bytes and end in this block.
    std::copy(tail_.begin(), tail_.end(), joint_.begin());
    std::size_t len = tail_.size();
    const std::size_t head = std::min(n, keep);
    std::copy(data, data + head, joint_.begin() + static_cast<std::ptrdiff_t>(len));
    len += head;
    const std::int64_t base = base_ - static_cast<std::int64_t>(tail_.size());
    for (std::size_t pos = 0; pos < len; ++pos)
      if (program_.IsAnchor(joint_[pos])) Try(joint_.data(), len, pos, tail_.size(), base);
  }
  Interior(data, n);
  // Keep the last `keep` bytes of everything fed so far.
  if (n >= keep) {
    tail_.assign(data + n - keep, data + n);
  } else {
    tail_.insert(tail_.end(), data, data + n);
    if (tail_.size() > keep)
      tail_.erase(tail_.begin(), tail_.end() - static_cast<std::ptrdiff_t>(keep));
  }
  joint_.resize(2 * keep);
  base_ += static_cast<std::int64_t>(n);
  return true;
}

// The byte at `pos` passed an anchor: checks the byte patterns anchored on
// it that start before `starts_end` and end within `len`.
void PortableSearcher::Try(const unsigned char* buf, std::size_t len, std::size_t pos,
                           std::size_t starts_end, std::int64_t base) {
  for (const PortableProgram::Entry& e : program_.EntriesOf(buf[pos])) {
    if (pos < e.offset) continue;
    const std::size_t start = pos - e.offset;
    const PortableProgram::Variant& v = program_.variant(e.variant);
    if (start >= starts_end || v.span > len - start) continue;
    const std::int64_t digit = 2 * (base + static_cast<std::int64_t>(start)) + v.odd;
    if (digit < hits_.First(v.pattern) && program_.Matches(v, buf + start))
      hits_.Record(v.pattern, digit);
  }
}

// Bytes of the block from which no occurrence can matter any more.
std::size_t PortableSearcher::StopAt(std::size_t n) const {
  const std::int64_t settled = hits_.settled_at();
  if (settled == kNotFound) return n;
  const std::int64_t stop = settled - base_ + static_cast<std::int64_t>(program_.max_span());
  return static_cast<std::size_t>(std::clamp<std::int64_t>(stop, 0, static_cast<std::int64_t>(n)));
}

// Occurrences that lie whole in the block: a vector pass marks the positions
// where some anchor stands, the bytes it leaves are tested one at a time.
void PortableSearcher::Interior(const unsigned char* data, std::size_t n) {
  std::size_t stop = StopAt(n);
  std::size_t pos = 0;
  [[maybe_unused]] auto marked = [&](std::size_t at, std::uint64_t marks, std::size_t& stop_at) {
    TryMarked(data, n, at, marks, stop_at);
  };
  if (!program_.anchors().empty()) {
    switch (vectors_) {
#ifdef ORVIK_WIDE_PASSES
      case VectorWidth::kAvx2:
        pos = program_.nibbles().size() == 1 ? MarkAvx2<1>(program_, data, n, stop, marked)
                                             : MarkAvx2<2>(program_, data, n, stop, marked);
        break;
      case VectorWidth::kSsse3:
        pos = program_.nibbles().size() == 1 ? MarkSsse3<1>(program_, data, n, stop, marked)
                                             : MarkSsse3<2>(program_, data, n, stop, marked);
        break;
#endif
#ifdef ORVIK_SSE2
      case VectorWidth::kSse2:
        pos = MarkSse2(program_, data, n, stop, marked);
        break;
#endif
      default:
        break;
    }
  }
  for (; pos < stop; ++pos) {
    if (!program_.IsAnchor(data[pos])) continue;
    Try(data, n, pos, n, base_);
    stop = StopAt(n);
  }
}

// Tries each position pos + i whose bit i is set in `marks`.
void PortableSearcher::TryMarked(const unsigned char* data, std::size_t n, std::size_t pos,
                                 std::uint64_t marks, std::size_t& stop) {
  for (; marks != 0; marks &= marks - 1)
    Try(data, n, pos + static_cast<std::size_t>(__builtin_ctzll(marks)), n, base_);
  if (hits_.settled_at() != kNotFound) stop = StopAt(n);
}

}  // namespace orvik::scan
