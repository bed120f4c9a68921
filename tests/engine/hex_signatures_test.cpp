#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "hex.h"
#include "signatures.h"
#include "test_support.h"

namespace orvik {
namespace {

using test::Bytes;

std::string Hex(const std::string& bytes) { return BufToHex(bytes.data(), static_cast<std::int64_t>(bytes.size())); }

// Identification from header bytes, with a scan that must not be reached.
std::string Identify(const std::string& bytes) {
  return IdentifyExt(Hex(bytes), [](const ScanRule&) -> std::int32_t {
    ADD_FAILURE() << "a header row should have decided";
    return -1;
  });
}

TEST(Hex, EveryByteValueGivesTwoUpperCaseDigits) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const std::string hex = Hex(all);
  ASSERT_EQ(hex.size(), 512u);
  for (int b = 0; b < 256; ++b) {
    char expect[3];
    std::snprintf(expect, sizeof expect, "%02X", b);
    EXPECT_EQ(hex.substr(static_cast<std::size_t>(2 * b), 2), expect);
  }
}

TEST(Hex, CountsAndControlCharacters) {
  EXPECT_EQ(BufToHex("\x12\x1F\x20\x1A", 4), "121F201A");
  EXPECT_EQ(BufToHex("abc", 0), "");
  EXPECT_EQ(BufToHex("abc", -1), "");  // a failed read
  EXPECT_EQ(BufToHex("abc", 2), "6162");
}

TEST(Hex, TrimRemovesCodesUpTo32AtBothEnds) {
  EXPECT_EQ(Trim(std::string("\x01 a b\x20\x1f", 7)), "a b");
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(Trim("\xff"), "\xff");  // 8-bit characters are not blanks
}

// Every pattern of every header row, as real bytes in an otherwise neutral
// header, is answered by its own row.
TEST(HeaderRows, EachRowAnswersForEachOfItsPatterns) {
  const auto rows = HeaderRows();
  ASSERT_EQ(rows.size(), 35u);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const HeaderRow& row = rows[i];
    EXPECT_EQ(row.number, static_cast<int>(i) + 1);
    const std::size_t usable = row.condition == Condition::PresentSecondAbsent ? 1 : row.patterns.size();
    for (std::size_t p = 0; p < usable; ++p) {
      std::string digits(row.patterns[p]);
      if (digits.size() % 2) digits += "9";  // complete the half byte of rows 15 and 20
      const std::string header = Bytes("11" + digits + "11");
      EXPECT_EQ(Identify(header), row.extension) << "row " << row.number << " pattern " << p;
    }
  }
}

struct Case {
  const char* what;
  std::string bytes;
  const char* ext;
};

TEST(HeaderRows, OrderOddPositionsAndBoundaries) {
  const std::string ooxml = "5B436F6E74656E745F54797065735D2E786D6C";  // [Content_Types].xml
  const std::vector<Case> cases = {
      {"three bytes of JPEG", Bytes("FFD8FF"), ".jpg"},
      {"JPEG at an odd digit position", Bytes("0FFD8FF0"), ".jpg"},
      {"JPEG before PDF", "%PDF" + Bytes("FFD8FF"), ".jpg"},
      {"CAB before RAR", "Rar!MSCF", ".cab"},
      {"OpenDocument text, not zip", Bytes("504B0304") + "mimetypeapplication/vnd.oasis.opendocument.text", ".odt"},
      {"OpenDocument spreadsheet", Bytes("504B0304") + "mimetypeapplication/vnd.oasis.opendocument.spreadsheet", ".ods"},
      {"plain zip", Bytes("504B030414000000"), ".zip"},
      {"3GP by ftyp3gp", Bytes("00000018") + "ftyp3gp4", ".3gp"},
      {"HTML after a doctype", "<!DOCTYPE html><html>", ".htm"},
      {"upper-case HTML", "<HTML>", ".htm"},
      {"GIF87a", "GIF87a", ".gif"},
      {"GIF89a", "GIF89a", ".gif"},
      {"GIF8 and 0x3F", "GIF8?", ".gif"},
      {"GIF8 and 0x40 is no GIF", "GIF8@", ""},
      {"ID3 and 0x0F", "ID3" + Bytes("0F"), ".mp3"},
      {"ID3 and 0x10 is no MP3", "ID3" + Bytes("10"), ""},
      {"bitmap, data at 54", "BM" + Bytes("3A000000") + Bytes("000000003600000028000000"), ".bmp"},
      {"bitmap, data at 1078", "BM" + Bytes("3A000000") + Bytes("000000003604000028000000"), ".bmp"},
      {"bitmap, data at 118", "BM" + Bytes("3A000000") + Bytes("000000007600000028000000"), ".bmp"},
      {"bitmap, 12-byte info header", "BM" + Bytes("3A000000") + Bytes("00000000360000000C000000"), ""},
      {"little-endian TIFF", Bytes("49492A0008000000"), ".tif"},
      {"big-endian TIFF", Bytes("4D4D002A00000008"), ".tif"},
      {"JPEG 2000", Bytes("0000000C6A5020200D0A870A"), ".jp2"},
      {"empty header", "", ""},
      {"unknown bytes", "just some text", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Identify(c.bytes), c.ext) << c.what;
}

TEST(HeaderRows, MatchingIsOnTheHexTextNotTheBytes) {
  // MSCF shifted by half a byte: the bytes 04 D5 34 34 60 hold no "MSCF",
  // but their hex text 04D5343460 holds 4D534346.
  EXPECT_EQ(Identify(Bytes("04D5343460")), ".cab");
  // The last half byte is missing: no match.
  EXPECT_EQ(Identify(Bytes("04D5343430")), "");
}

// The confirmed rows take over after row 35; the first whose header pattern
// occurs decides with its scan's mapped answer, also when that is nothing.
TEST(Chain, ConfirmedRowsEndTheChain) {
  std::vector<std::vector<std::string>> scans;
  auto scan_answer = [&](std::int32_t answer) {
    return [&scans, answer](const ScanRule& rule) {
      scans.push_back(rule.patterns());
      return answer;
    };
  };

  // Compound document header with MZ and ftyp too: row 36 decides alone.
  const std::string hex = Hex(Bytes("D0CF11E0A1B11AE1") + "MZ" + "ftyp");
  EXPECT_EQ(IdentifyExt(hex, scan_answer(-1)), "");
  ASSERT_EQ(scans.size(), 1u);
  EXPECT_EQ(scans[0].size(), 8u);
  EXPECT_EQ(scans[0][1], "4D6963726F736F667420576F7264");

  scans.clear();
  EXPECT_EQ(IdentifyExt(hex, scan_answer(3)), ".xls");
  EXPECT_EQ(IdentifyExt(hex, scan_answer(7)), ".ipw");
  EXPECT_EQ(IdentifyExt(hex, scan_answer(8)), "");  // index the map does not name
  EXPECT_EQ(scans.size(), 3u);

  // A zip that is an OOXML package falls past row 34 to row 43.
  scans.clear();
  const std::string docx = Hex(Bytes("504B0304") + "[Content_Types].xml");
  EXPECT_EQ(IdentifyExt(docx, scan_answer(2)), ".pptx");
  ASSERT_EQ(scans.size(), 1u);
  EXPECT_EQ(scans[0][0], "776F72642F646F63756D656E742E786D6C");

  // No scan without a confirmed row's header pattern.
  scans.clear();
  EXPECT_EQ(IdentifyExt(Hex("nothing here"), scan_answer(0)), "");
  EXPECT_TRUE(scans.empty());
}

TEST(Chain, ConfirmedRowsAreTriedInOrder) {
  const auto rows = ConfirmedRows();
  ASSERT_EQ(rows.size(), 10u);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].number, 36 + static_cast<int>(i));
    std::vector<std::string> seen;
    const std::string ext = IdentifyExt("00" + std::string(rows[i].header) + "00",
                                        [&](const ScanRule& rule) {
                                          seen = rule.patterns();
                                          return 0;
                                        });
    EXPECT_EQ(ext, rows[i].extension[0]) << "row " << rows[i].number;
    ASSERT_EQ(seen.size(), rows[i].list.size());
    std::size_t longest = 0;
    for (const auto& p : seen) longest = std::max(longest, p.size());
    EXPECT_LE(longest, 254u);
  }
}

TEST(Chain, EachConfirmedRowHandsOverOneRuleForEveryFile) {
  // Prepared once per row, not per file: the same rule each time, holding the row's list.
  const auto rows = ConfirmedRows();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::vector<const ScanRule*> handed;
    const DeepScan scan = [&](const ScanRule& rule) {
      handed.push_back(&rule);
      return -1;
    };
    const std::string header = "00" + std::string(rows[i].header) + "00";
    IdentifyExt(header, scan);
    IdentifyExt(header, scan);
    ASSERT_EQ(handed.size(), 2u) << "row " << rows[i].number;
    EXPECT_EQ(handed[0], handed[1]) << "row " << rows[i].number;
    EXPECT_EQ(handed[0]->patterns(), std::vector<std::string>(rows[i].list.begin(), rows[i].list.end()));
  }
}

// The chain as written: every row tests its patterns with Occurs, in order.
std::string WalkRows(std::string_view hex, const DeepScan& scan) {
  for (const HeaderRow& row : HeaderRows()) {
    bool holds = false;
    switch (row.condition) {
      case Condition::Present:
        holds = Occurs(hex, row.patterns[0]);
        break;
      case Condition::AnyPresent:
        for (std::string_view p : row.patterns) holds = holds || Occurs(hex, p);
        break;
      case Condition::PresentSecondAbsent:
        holds = Occurs(hex, row.patterns[0]) && !Occurs(hex, row.patterns[1]);
        break;
    }
    if (holds) return std::string(row.extension);
  }
  for (const ConfirmedRow& row : ConfirmedRows()) {
    if (!Occurs(hex, row.header)) continue;
    const std::int32_t found = scan(ScanRule(std::vector<std::string>(row.list.begin(), row.list.end())));
    if (found < 0 || static_cast<std::size_t>(found) >= row.extension.size()) return {};
    return std::string(row.extension[static_cast<std::size_t>(found)]);
  }
  return {};
}

// IdentifyExt finds all patterns in one pass; it must answer as the walk
// does, with patterns planted at odd digits and at both ends, halves of
// patterns, several at once, and texts that are not hex at all.
TEST(Chain, OnePassAnswersAsTheWalkOfRows) {
  std::vector<std::string_view> all;
  for (const HeaderRow& row : HeaderRows())
    all.insert(all.end(), row.patterns.begin(), row.patterns.end());
  for (const ConfirmedRow& row : ConfirmedRows()) all.push_back(row.header);
  const DeepScan scan = [](const ScanRule& rule) {
    return static_cast<std::int32_t>(rule.patterns().size() % 3) - 1;
  };

  std::uint64_t state = 7;
  auto next = [&state] {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return state >> 33;
  };
  int identified = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    const std::size_t length = next() % 260;
    const char* alphabet = round % 7 == 0 ? "0123456789ABCDEFabc x" : "0123456789ABCDEF";
    const std::size_t letters = std::char_traits<char>::length(alphabet);
    for (std::size_t i = 0; i < length; ++i) text += alphabet[next() % letters];
    for (std::uint64_t plants = next() % 4; plants > 0; --plants) {
      const std::string_view p = all[next() % all.size()];
      const std::size_t at = text.empty() ? 0 : next() % text.size();
      text.replace(at, std::min(p.size(), text.size() - at),
                   p.substr(0, next() % 5 == 0 ? p.size() / 2 : p.size()));
    }
    const std::string expected = WalkRows(text, scan);
    identified += !expected.empty();
    ASSERT_EQ(IdentifyExt(text, scan), expected) << text;
  }
  EXPECT_GT(identified, 5000);  // the plants reached the rows
  for (std::string_view text : {"", "D", "D0C", "D0CF", "4D5A", "31BE", "0D0CF"})
    EXPECT_EQ(IdentifyExt(text, scan), WalkRows(text, scan)) << text;
}

}  // namespace
}  // namespace orvik
