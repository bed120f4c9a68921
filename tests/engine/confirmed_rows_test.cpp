// Rows 36 to 45 end to end: a fragment written to disk, its 128-byte header
// through the chain, the deep scan over the open file.
#include <gtest/gtest.h>

#include <fstream>

#include "scan.h"
#include "files.h"
#include "hex.h"
#include "reference_walk.h"
#include "scratch.h"
#include "signatures.h"

namespace orvik {
namespace {

using namespace std::string_literals;

// A run of bytes that Fragment lays down at offset `at`.
struct Piece {
  std::size_t at;
  std::string bytes;
};

// `size` zero bytes with the pieces written over them.
std::string Fragment(std::size_t size, std::initializer_list<Piece> pieces) {
  std::string out(size, '\0');
  // replace overwrites exactly p.bytes.size() bytes, so the fragment keeps its size as long as
  // each piece ends inside it. Where pieces overlap, the later one wins.
  for (const Piece& p : pieces) out.replace(p.at, p.bytes.size(), p.bytes);
  return out;
}

// Each ASCII character is followed by a zero byte, which is the little-endian UTF-16 form the
// stream-name cases need.
std::string Utf16(const std::string& ascii) {
  std::string out;
  for (char c : ascii) out += {c, '\0'};
  return out;
}

const std::string kCompound = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"s;
const std::string kMz = "MZ\x90\0\x03\0\0\0\x04\0\0\0\xFF\xFF\0\0"s;
const std::string kStub = "This program cannot be run in DOS mode."s;
const std::string kZip = "PK\x03\x04\x14\0\x06\0\x08\0\0\0!\0\0\0\0\0\0\0\0\0\0\0\0\0\x13\0\0\0"s;
const std::string kMp4 =
    "\0\0\0\x18"
    "ftypmp42\0\0\0\0mp42isom"s;
const std::string kNc = "CDH\x01\0\0\0\0\x0A\0\0\0\x01\0\0\0\x01\0\0\0n"s;

struct Case {
  const char* name;
  std::string bytes;
  const char* expected;
};

class ConfirmedRowsTest : public ::testing::Test {
 protected:
  // One fixed name in the test's own temporary folder, rewritten by each Identify call.
  std::string path() const { return dir_ / "FILE0000.CHK"; }

  // What a run answers for a fragment of these bytes; `scans` gets the list
  // of every deep scan the chain asked for. Each scan's index is also checked
  // against the literal walk over the same file.
  std::string Identify(const std::string& bytes,
                       std::vector<std::vector<std::string>>* scans = nullptr) {
    // The temporary stream is flushed and closed at the end of this statement, so the whole
    // fragment is on disk before OpenRead.
    std::ofstream(path(), std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    auto file = DefaultFiles().OpenRead(path());
    EXPECT_TRUE(file);
    if (!file) return "<not opened>";
    unsigned char header[128];
    // Only the first 128 bytes reach the chain as hex, or fewer when the fragment is shorter.
    // Anything further in is seen only through the scan callback.
    const std::int64_t got = file->ReadAt(0, header, sizeof header);
    // The chain calls the lambda once for each deep scan a row asks for. The lambda records the
    // pattern list, scans the open file and returns the index found, which must equal
    // ReferenceWalk's result for the same patterns.
    return IdentifyExt(BufToHex(header, got), [&](const ScanRule& rule) {
      const std::vector<std::string>& patterns = rule.patterns();
      if (scans) scans->push_back(patterns);
      const std::int32_t found = ScanFile(*file, rule);
      EXPECT_EQ(found, test::ReferenceWalk(*file, patterns)) << "scan and walk disagree";
      return found;
    });
  }

  // Each case identified as expected, by exactly one deep scan.
  void RunCases(const std::vector<Case>& cases) {
    // Exactly one scan per case shows that the first row whose header matches decides, and that no
    // later row ran after it.
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      std::vector<std::vector<std::string>> scans;
      EXPECT_EQ(Identify(c.bytes, &scans), c.expected);
      EXPECT_EQ(scans.size(), 1u);
    }
  }

  test::TempDir dir_;
};

TEST_F(ConfirmedRowsTest, CompoundDocuments) {
  // The chunk bounds in these comments fit 256-byte chunks that start every 255 − L bytes. With L
  // = 76, chunk 1 starts at 179. Within one chunk the order of the row's pattern list decides, not
  // the offset in the file, so the later .doc banner beats .xls; across chunks the earlier chunk
  // wins.
  const std::vector<Case> cases = {
      {"Word-Dokument banner",
       Fragment(8192, {{0, kCompound}, {5000, "Microsoft Office Word-Dokument"}}), ".doc"},
      // With L = 76 chunk 1 covers bytes 179..435: both banners first occur there.
      {"Excel before Word in one chunk",
       Fragment(8192, {{0, kCompound}, {300, "Microsoft Excel"}, {340, "Microsoft Word"}}), ".doc"},
      {"Excel in an earlier chunk than Word",
       Fragment(8192, {{0, kCompound}, {300, "Microsoft Excel"}, {1000, "Microsoft Word"}}),
       ".xls"},
      {"Office Excel banner", Fragment(8192, {{0, kCompound}, {3000, "Microsoft Office Excel"}}),
       ".xls"},
      {"PowerPoint banner", Fragment(8192, {{0, kCompound}, {3000, "Microsoft PowerPoint"}}),
       ".ppt"},
      {"PowerPoint by its UTF-16 stream name only",
       Fragment(8192, {{0, kCompound}, {7001, Utf16("PowerPoint Document")}}), ".ppt"},
      {"FlashPix image contents",
       Fragment(8192, {{0, kCompound}, {1234, Utf16("Image") + "\0\0"s + Utf16("Contents")}}),
       ".fpx"},
      {"UniPlot document", Fragment(8192, {{0, kCompound}, {4321, "UniPlot (Dateiversion: 4.2)"}}),
       ".ipw"},
      {"D0CF at an odd digit of an unknown file, with a Word banner",
       Fragment(4096, {{0, "\x0D\x0C\xF0"s}, {2000, "Microsoft Word"}}), ".doc"},
      {"D0CF at an odd digit of an unknown file, no banner", Fragment(4096, {{0, "\x0D\x0C\xF0"s}}),
       ""},
  };
  // The header bytes 0D 0C F0 give the hex text 0D0CF0, which holds D0CF from its second digit on.
  // The header match works on that text, not on byte bounds, so the compound-document row is taken
  // and its scan alone decides.
  RunCases(cases);
}

TEST_F(ConfirmedRowsTest, CompoundDocumentWithoutBannerEndsTheChain) {
  // MZ and ftyp in the header too, but row 36 comes first and decides.
  std::vector<std::vector<std::string>> scans;
  EXPECT_EQ(Identify(Fragment(8192, {{0, kCompound}, {20, "MZ"}, {40, "ftyp"}}), &scans), "");
  // The one scan is the compound row's, which has eight patterns. The first is checked in the hex
  // form the scan receives.
  ASSERT_EQ(scans.size(), 1u);
  EXPECT_EQ(scans[0].size(), 8u);
  EXPECT_EQ(scans[0][0], "4D6963726F736F6674204F666669636520576F72642D446F6B756D656E74");
}

TEST_F(ConfirmedRowsTest, Programs) {
  // The stub wins even when library markers share its chunk, so it comes first in the list. With
  // both markers in one chunk the library marker beats the registration one, but in an earlier
  // chunk registration gives .ocx.
  const std::vector<Case> cases = {
      {"stub text", Fragment(4096, {{0, kMz}, {78, kStub}}), ".exe"},
      {"library with the stub is an .exe",
       Fragment(4096,
                {{0, kMz}, {78, kStub}, {200, "DllMainCRTStartup"}, {230, "DllRegisterServer"}}),
       ".exe"},
      {"library marker without the stub", Fragment(65536, {{0, kMz}, {40000, "DllMainCRTStartup"}}),
       ".dll"},
      {"control without the stub", Fragment(65536, {{0, kMz}, {40000, "DllRegisterServer"}}),
       ".ocx"},
      {"registration in an earlier chunk than the library marker",
       Fragment(65536, {{0, kMz}, {1000, "DllRegisterServer"}, {30000, "DllMainCRTStartup"}}),
       ".ocx"},
      {"library marker and registration in one chunk",
       Fragment(65536, {{0, kMz}, {1000, "DllRegisterServer"}, {1040, "DllMainCRTStartup"}}),
       ".dll"},
      {"nothing but MZ", Fragment(65536, {{0, kMz}}), ""},
  };
  RunCases(cases);
}

TEST_F(ConfirmedRowsTest, RiffContainers) {
  const std::string riff = "RIFF\x24\x10\0\0"s;
  // AVI comes before WAVE in the row's list, so AVI wins only when both fall in one chunk.
  const std::vector<Case> cases = {
      {"AVI in the header", Fragment(4096, {{0, riff + "AVI LIST"}}), ".avi"},
      {"WAVE in the header", Fragment(4096, {{0, riff + "WAVEfmt "}}), ".wav"},
      {"WAVE in an earlier chunk than AVI",
       Fragment(4096, {{0, riff + "WAVEfmt "}, {1000, "AVI "}}), ".wav"},
      // L = 8: chunk 1 covers bytes 247..503.
      {"WAVE before AVI in one chunk", Fragment(4096, {{0, riff}, {380, "WAVE"}, {400, "AVI "}}),
       ".avi"},
      {"neither", Fragment(4096, {{0, riff + "CDXA"}}), ""},
  };
  RunCases(cases);
}

TEST_F(ConfirmedRowsTest, WebPages) {
  const std::string doctype = "<!DOCTYPE html>\n<!-- page -->\n";
  // 3 << 20 is 3145728 bytes, and the tag sits 100 bytes before the end, so the scan must read the
  // whole file and not stop at the first megabyte.
  const std::vector<Case> cases = {
      {"<html> late in the file", Fragment(300000, {{0, doctype}, {250000, "<html lang=\"de\">"}}),
       ".html"},
      {"<HTML> beyond the first megabyte",
       Fragment(3 << 20, {{0, doctype}, {(3 << 20) - 100, "<HTML>"}}), ".html"},
      {"no html tag anywhere", Fragment(300000, {{0, doctype}, {250000, "<body>"}}), ""},
  };
  RunCases(cases);
}

TEST_F(ConfirmedRowsTest, OfficeOpenXml) {
  const std::string head = kZip + "[Content_Types].xml";
  // The word part comes before the presentation part in the list, so .docx wins in a shared chunk
  // and .pptx only from an earlier one.
  const std::vector<Case> cases = {
      {"word part", Fragment(65536, {{0, head}, {20000, "word/document.xml"}}), ".docx"},
      {"workbook part", Fragment(65536, {{0, head}, {20000, "xl/workbook.xml"}}), ".xlsx"},
      {"presentation part", Fragment(65536, {{0, head}, {20000, "ppt/presentation.xml"}}), ".pptx"},
      // L = 40: chunk 92 covers bytes 19780..20036, chunk 91 ends at 19821.
      {"presentation then word in one chunk",
       Fragment(65536, {{0, head}, {19900, "ppt/presentation.xml"}, {19950, "word/document.xml"}}),
       ".docx"},
      {"presentation in an earlier chunk than word",
       Fragment(65536, {{0, head}, {20000, "ppt/presentation.xml"}, {30000, "word/document.xml"}}),
       ".pptx"},
      {"no known part", Fragment(65536, {{0, head}, {20000, "docProps/app.xml"}}), ""},
  };
  RunCases(cases);
}

TEST_F(ConfirmedRowsTest, OtherFamilies) {
  // In each pair the header alone is not enough: without its scan's find the answer is empty. A
  // shorter vendor text fails, so the pattern needs the whole string.
  const std::vector<Case> cases = {
      {"MP4 with an H.264/ marker",
       Fragment(200000, {{0, kMp4}, {150000, "x264 - core 164 - H.264/MPEG-4"}}), ".mp4"},
      {"MP4 without it", Fragment(200000, {{0, kMp4}, {150000, "x265 - H.265/HEVC"}}), ""},
      {"Photoshop", Fragment(4096, {{0, "8BPS\0\x01"s}, {500, "8BIM"}}), ".psd"},
      {"Photoshop without resources", Fragment(4096, {{0, "8BPS\0\x01"s}}), ""},
      {"Write", Fragment(4096, {{0, "\x31\xBE\0\0\0\xAB"s}, {900, "end.\r\n"}}), ".wri"},
      {"Help", Fragment(4096, {{0, "ITSF\x03\0\0\0"s}, {120, "ITSP"}}), ".chm"},
      {"UniPlot data", Fragment(4096, {{0, kNc}, {900, "Uniplot Software GmbH (www.uniplot.de)"}}),
       ".nc"},
      {"UniPlot data without the vendor",
       Fragment(4096, {{0, kNc}, {900, "Uniplot Software GmbH"}}), ""},
  };
  RunCases(cases);
}

// A confirmed row whose header pattern occurs decides, also when its scan
// finds nothing: the row is named either way.
TEST(ConfirmedRows, TheDecidingRowIsNamedWithOrWithoutAFind) {
  // "11" on each side makes each row's header match inside the hex text and not only at its start.
  // A scan answer of -1 gives no extension but still names the row, 0 gives the row's first
  // extension, and IdentifyExt agrees with IdentifyExtRow's extension.
  for (const ConfirmedRow& row : ConfirmedRows()) {
    const std::string hex = "11" + std::string(row.header) + "11";
    const ChainAnswer none = IdentifyExtRow(hex, [](const ScanRule&) { return -1; });
    EXPECT_EQ(none.ext, "") << row.number;
    EXPECT_EQ(none.row, row.number);
    const ChainAnswer first = IdentifyExtRow(hex, [](const ScanRule&) { return 0; });
    EXPECT_EQ(first.ext, row.extension[0]) << row.number;
    EXPECT_EQ(first.row, row.number);
    EXPECT_EQ(IdentifyExt(hex, [](const ScanRule&) { return 0; }), first.ext);
  }
  // An empty header, or one that matches no row, gives row 0. The callback passed is empty, so no
  // scan may be asked for here.
  EXPECT_EQ(IdentifyExtRow("", {}).row, 0);
  EXPECT_EQ(IdentifyExtRow("11223344", {}).row, 0);
}

}  // namespace
}  // namespace orvik
