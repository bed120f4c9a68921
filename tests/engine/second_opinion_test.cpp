// The second opinion inside a run: who is asked, what the fragment gets,
// what the log says, and a failure that leaves the fragment as the chain
// left it. A scripted opinion stands in for libmagic here; orvik-cli's tests
// put real libmagic to real files.
#include "second_opinion.h"

#include <cerrno>
#include <map>

#include <gtest/gtest.h>

#include "reference_walk.h"
#include "signatures.h"
#include "texts.h"
#include "test_support.h"

namespace orvik {
namespace {

using test::Bytes;
using test::Entries;
using test::RecordingView;
using test::TempDir;
using test::WriteFile;
using Lines = std::vector<std::string>;

TEST(SecondOpinion, ExtensionFromLibmagicsAnswers) {
  struct Case {
    std::string_view extensions, mime, ext;
  };
  const Case cases[] = {
      {"jpeg/jpg/jpe/jfif", "image/jpeg", ".jpeg"},  // the first of the list
      {"webp", "image/webp", ".webp"},
      {"GZ/tgz", "application/gzip", ".gz"},  // lower-cased
      {"???", "audio/flac", ".flac"},         // no extension known: the MIME type
      {"???", "text/plain; charset=us-ascii", ".txt"},
      {"???", "application/octet-stream", ""},  // says nothing
      {"???", "application/x-empty", ""},
      {"", "", ""},
      // Nothing that could leave the output folder or hide in a name.
      {"../../etc/passwd", "audio/ogg", ".ogg"},
      {"tar.gz", "", ""},
      {"a b", "", ""},
      {"x\n", "", ""},
      {"abcdefghijklmnopq", "", ""},  // 17 characters
      {"abcdefghijklmnop", "", ".abcdefghijklmnop"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MagicExtension(c.extensions, c.mime), c.ext) << c.extensions << " | " << c.mime;
}

// libmagic's MIME types through freedesktop.org's database (by the type or
// an alias of it), and through our own choice where that database's first
// glob is not the usual name.
TEST(SecondOpinion, ExtensionFromTheMimeDatabase) {
  struct Case {
    std::string_view mime, ext;
  };
  const Case cases[] = {
      // Types libmagic names that no hand-written table had.
      {"image/heic", ".heic"},  // an alias of image/heif
      {"image/avif", ".avif"},
      {"video/quicktime", ".mov"},  // ours: the database says .qt
      {"audio/mpeg", ".mp3"},
      {"audio/x-aiff", ".aiff"},
      {"video/x-ms-asf", ".asf"},  // an alias of application/vnd.ms-asf
      {"video/x-flv", ".flv"},
      {"message/rfc822", ".eml"},
      {"application/postscript", ".ps"},
      {"image/x-pcx", ".pcx"},  // an alias of image/vnd.zbrush.pcx
      // What the hand-written table said, still said.
      {"audio/flac", ".flac"},
      {"audio/x-flac", ".flac"},
      {"audio/ogg", ".ogg"},  // ours: the database says .oga
      {"video/ogg", ".ogv"},
      {"audio/x-ape", ".ape"},
      {"audio/x-m4a", ".m4a"},
      {"video/x-matroska", ".mkv"},
      {"video/webm", ".webm"},
      {"image/webp", ".webp"},
      {"image/svg+xml", ".svg"},
      {"application/gzip", ".gz"},
      {"application/x-xz", ".xz"},
      {"application/x-bzip2", ".bz2"},
      {"application/zstd", ".zst"},
      {"application/x-tar", ".tar"},
      {"application/zip", ".zip"},
      {"application/java-archive", ".jar"},
      {"application/epub+zip", ".epub"},
      {"application/vnd.openxmlformats-officedocument.wordprocessingml.document", ".docx"},
      {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", ".xlsx"},
      {"application/vnd.openxmlformats-officedocument.presentationml.presentation", ".pptx"},
      {"application/json", ".json"},
      {"text/csv", ".csv"},
      {"text/html", ".html"},
      {"text/xml", ".xml"},
      {"application/xml", ".xml"},
      {"text/plain", ".txt"},
      // Our other choices.
      {"application/ogg", ".ogg"},
      {"application/vnd.ms-powerpoint", ".ppt"},
      {"application/x-netcdf", ".nc"},
      {"model/vrml", ".wrl"},
      {"text/calendar", ".ics"},
      {"video/mp2t", ".ts"},
      // libmagic's names that the database knows by another.
      {"text/x-c++", ".cpp"},
      {"text/x-script.python", ".py"},
      {"text/x-shellscript", ".sh"},
      {"text/x-php", ".php"},
      {"text/x-msdos-batch", ".bat"},
      {"application/x-bytecode.python", ".pyc"},
      // Any other kind of text is text.
      {"text/x-Algol68", ".txt"},
      {"text/x-unknown-to-all", ".txt"},
      // Case and parameters do not matter.
      {"video/MP2T", ".ts"},
      {"Image/PNG", ".png"},
      {"text/plain; charset=utf-8", ".txt"},
      // A glob that only matches in another case is not lower-cased: .C is C++.
      {"text/x-c", ".c"},
      {"text/x-c++src", ".cpp"},
      // No extension: the type says nothing, or the database has no glob.
      {"application/octet-stream", ""},
      {"application/x-empty", ""},
      {"inode/x-empty", ""},
      {"application/x-executable", ""},
      {"application/x-dosexec", ""},
      {"text", ""},
      {"text/", ""},
      {";", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(MagicExtension("???", c.mime), c.ext) << c.mime;
}

TEST(SecondOpinion, SomeTypesAskForLibmagicsList) {
  for (std::string_view mime : {"application/zip", "application/vnd.microsoft.portable-executable",
                                "application/x-dosexec", "application/vnd.ms-works", "APPLICATION/ZIP"})
    EXPECT_TRUE(ExtensionListDecides(mime)) << mime;
  for (std::string_view mime : {"text/plain", "image/jpeg", "application/java-archive", "", "application/zip2"})
    EXPECT_FALSE(ExtensionListDecides(mime)) << mime;
}

TEST(SecondOpinion, ATableOnlyWhenEveryLineAgrees) {
  struct Case {
    std::string_view text;
    bool table;
  };
  // Prose whose first ten lines have one comma each, as libmagic's test
  // looks at, and then a line with two.
  std::string prose;
  for (int i = 1; i <= 12; ++i) prose += "Day " + std::to_string(i) + " of the trip, and the weather held.\n";
  const std::string prose_on = prose + "We left early, ate well, and slept on the train.\n";
  std::string long_table = "date,item,amount\n";
  for (int i = 0; i < 3000; ++i) long_table += "2026-12-01,Bread,2.10\n";
  const Case cases[] = {
      {"a,b,c\n1,2,3\n", true},
      {"a,b,c\r\n1,2,3\r\n", true},
      {"name,\"Smith, John\",age\nx,y,z\n", true},  // a comma in quotes is in a field
      {"a,\"two\nlines\",c\n1,2,3\n", true},       // and so is a line break
      {"a,\"say \"\"hi, there\"\"\",c\n1,2,3\n", true},  // "" is a quote in a field
      {"a,b\n1,2\n3,4,5,6", true},                     // the cut-off last line is not counted
      {long_table, true},
      {prose, true},  // as far as the text goes, a table of two columns
      {prose_on, false},
      {"a,b\n", false},          // one line is no table
      {"a,b\n\n1,2\n", false},   // an empty line breaks it
      {"a,b,c\n1,2\n", false},
      {"no commas\nat all\n", false},
      {"a,b", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(LooksLikeTable(c.text), c.table) << c.text.substr(0, 60);
}

TEST(SecondOpinion, OnlyGapsAndBareZipsAreOpenToIt) {
  struct Case {
    std::string_view rule_ext, magic_ext, chosen;
  };
  const Case cases[] = {
      {"", ".flac", ".flac"},    {"", "", ""},
      {".zip", ".docx", ".docx"}, {".zip", ".xlsx", ".xlsx"}, {".zip", ".epub", ".epub"},
      {".zip", ".jar", ".jar"},   {".zip", ".zip", ".zip"},   {".zip", "", ".zip"},
      {".zip", ".txt", ".zip"},  // not a format built on ZIP: the chain stands
      {".zip", ".exe", ".zip"},   {".jpg", ".png", ".jpg"},   {".docx", ".zip", ".docx"},
      {"", ".com", ""},  // what libmagic calls any bytes that start with a jump
      {"", ".zz", ""},   // and any two bytes that could start a zlib stream
      // A program with a DOS stub, libraries included, is ".exe" to the chain;
      // only a DLL flag in its PE header changes that.
      {".exe", ".dll", ".dll"},   {".exe", ".exe", ".exe"},   {".exe", "", ".exe"},
      {".exe", ".com", ".exe"},   {".exe", ".zip", ".exe"},   {".dll", ".exe", ".dll"},
      {"", ".dll", ".dll"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChosenExt(c.rule_ext, c.magic_ext), c.chosen) << c.rule_ext << " + " << c.magic_ext;
  for (std::string_view ext : {"", ".zip", ".exe"}) EXPECT_TRUE(WantsSecondOpinion(ext)) << ext;
  for (std::string_view ext : {".jpg", ".odt", ".docx", ".html", ".dll", ".ocx"})
    EXPECT_FALSE(WantsSecondOpinion(ext)) << ext;
}

// Answers by the fragment's first byte and notes every fragment it saw.
class ScriptedOpinion : public SecondOpinion {
 public:
  std::map<char, Opinion> answers;
  std::vector<std::string> seen;  // the first 16 bytes of each fragment asked about
  Opinion Ask(InputFile& file) override {
    char head[16] = {};
    const std::int64_t n = file.ReadAt(0, head, sizeof head);
    seen.emplace_back(head, static_cast<std::size_t>(std::max<std::int64_t>(n, 0)));
    return answers[head[0]];
  }
};

class RunWithOpinion : public ::testing::Test {
 protected:
  void SetUp() override {
    Language = 1;
    view.source = src.path();
    view.output = out.path();
    view.mode = Mode::Copy;
    WriteFile(src / "A.CHK", "flac? " + std::string(200, 'f'));    // unidentified: asked
    WriteFile(src / "B.CHK", Bytes("504B0304") + "_rels/.rels");   // .zip (row 34): asked
    WriteFile(src / "C.CHK", Bytes("FFD8FFE0") + "jpeg");          // .jpg (row 18): not asked
    WriteFile(src / "D.CHK", "");                                  // nothing to look at
    WriteFile(src / "E.CHK", "E fails");                           // unidentified: asked, fails
    WriteFile(src / "F.CHK", Bytes("52494646") + "????WEBPVP8L");  // row 37 decides "": asked
    WriteFile(src / "G.CHK", "G has no answer");                    // unidentified and stays so
    opinion.answers['f'] = {".flac", false, 0, ""};
    opinion.answers['P'] = {".docx", false, 0, ""};
    opinion.answers['E'] = {"", true, 0, "regex error"};
    opinion.answers['R'] = {".webp", false, 0, ""};
  }
  void TearDown() override { Language = 0; }

  TempDir src, out;
  RecordingView view;
  ScriptedOpinion opinion;
};

TEST_F(RunWithOpinion, AskedOnlyWhereTheChainLeavesRoomAndCountedAsIdentified) {
  const RunTotals totals = RecoveryRun(view, DefaultFiles(), &opinion);

  ASSERT_EQ(opinion.seen.size(), 5u);  // A, B, E, F, G, in name order
  EXPECT_EQ(opinion.seen[0][0], 'f');
  EXPECT_EQ(opinion.seen[1][0], 'P');
  EXPECT_EQ(opinion.seen[2][0], 'E');
  EXPECT_EQ(opinion.seen[3][0], 'R');
  EXPECT_EQ(opinion.seen[4][0], 'G');

  const Lines log(view.log.begin() + 3, view.log.begin() + 8);
  EXPECT_EQ(log, (Lines{" --> A.CHK identified as .flac (second opinion)",
                        " --> B.CHK identified as .docx (second opinion)",
                        " --> C.CHK identified as .jpg",
                        " !! Second opinion failed: E.CHK (regex error)",
                        " --> F.CHK identified as .webp (second opinion)"}));
  EXPECT_EQ(view.log[8], std::string(26, '-'));
  EXPECT_EQ(totals.identified, 4);
  EXPECT_EQ(totals.failures, 1) << "a failed second opinion is a failure the user hears of";
  EXPECT_EQ(Entries(out.path()), (Lines{"A.CHK.flac", "B.CHK.docx", "C.CHK.jpg", "F.CHK.webp"}));

  struct Expect {
    const char* rule_ext;
    int row;
    const char* magic_ext;
    const char* ext;
    const char* opinion_error;
  };
  const Expect expect[] = {
      {"", 0, ".flac", ".flac", ""}, {".zip", 34, ".docx", ".docx", ""}, {".jpg", 18, "", ".jpg", ""},
      {"", 0, "", "", ""},           {"", 0, "", "", "regex error"},     {"", 37, ".webp", ".webp", ""},
      {"", 0, "", "", ""},
  };
  ASSERT_EQ(view.reports.size(), std::size(expect));
  for (std::size_t i = 0; i < std::size(expect); ++i) {
    const FileReport& r = view.reports[i];
    EXPECT_EQ(r.rule_ext, expect[i].rule_ext) << r.name;
    EXPECT_EQ(r.row, expect[i].row) << r.name;
    EXPECT_EQ(r.magic_ext, expect[i].magic_ext) << r.name;
    EXPECT_EQ(r.ext, expect[i].ext) << r.name;
    EXPECT_EQ(r.opinion_error, expect[i].opinion_error) << r.name;
  }
}

TEST_F(RunWithOpinion, GermanLinesAndAReasonFromErrno) {
  Language = 0;
  opinion.answers['E'] = {"", true, EIO, ""};
  opinion.answers['P'] = {".txt", false, 0, ""};  // no better than .zip: the chain stands
  RecoveryRun(view, DefaultFiles(), &opinion);
  const Lines log(view.log.begin() + 3, view.log.begin() + 8);
  EXPECT_EQ(log, (Lines{" --> A.CHK als .flac identifiziert (zweite Meinung)",
                        " --> B.CHK als .zip identifiziert",
                        " --> C.CHK als .jpg identifiziert",
                        " !! Zweite Meinung fehlgeschlagen: E.CHK (Ein-/Ausgabefehler)",
                        " --> F.CHK als .webp identifiziert (zweite Meinung)"}));
  EXPECT_EQ(view.reports[1].magic_ext, ".txt") << "shown although not used";
}

TEST_F(RunWithOpinion, WithoutOneTheRunIsTheChainsAlone) {
  RecordingView plain;
  plain.source = src.path();
  plain.output = out.path();
  plain.mode = Mode::Neither;
  RecoveryRun(plain, DefaultFiles());
  view.mode = Mode::Neither;
  RecoveryRun(view, DefaultFiles(), &opinion);
  EXPECT_EQ(plain.log, (Lines{"Working...", std::string(26, '-'), "7 .CHK Files found in dir!",
                              " --> B.CHK identified as .zip", " --> C.CHK identified as .jpg",
                              std::string(26, '-'), "Statistic", "CHK-Files7", "therefor identified: 2",
                              "Quota: 28.57 %", std::string(26, '-'), "End :)",
                              "I hope, i could help you!"}));
  for (std::size_t i = 0; i < plain.reports.size(); ++i) {
    EXPECT_EQ(plain.reports[i].rule_ext, view.reports[i].rule_ext);
    EXPECT_EQ(plain.reports[i].row, view.reports[i].row);
    EXPECT_EQ(plain.reports[i].rule_ext, plain.reports[i].ext);
    EXPECT_EQ(plain.reports[i].magic_ext, "");
  }
}

#ifdef ORVIK_MAGIC
// The real wrapper: its reads go through the handle, and a read that fails
// is a failed opinion with the read's errno, not an answer about half a file.
TEST(Libmagic, ReadsThroughTheHandleAndReportsAFailedRead) {
  std::string why;
  const auto magic = OpenMagic(why);
  ASSERT_TRUE(magic) << why;
  test::MemoryFile text("Dear diary,\nit rained all day.\n");
  EXPECT_EQ(magic->Ask(text).ext, ".txt");
  test::MemoryFile big(std::string(3 * kMagicBytes, 'a'));
  EXPECT_FALSE(magic->Ask(big).failed);
  EXPECT_LE(big.furthest(), static_cast<std::int64_t>(kMagicBytes)) << "a bounded prefix";
  test::MemoryFile empty("");
  EXPECT_EQ(magic->Ask(empty).ext, "");
  test::MemoryFile broken(std::string(100, 'x'), 10);
  // MemoryFile fails without setting errno; the wrapper passes on what the read left.
  errno = EIO;
  const Opinion failed = magic->Ask(broken);
  EXPECT_TRUE(failed.failed);
  EXPECT_EQ(failed.error, EIO);
  EXPECT_EQ(failed.ext, "");
}

// libmagic calls text CSV from its first lines; the fragment is a table only
// when the rest agrees.
TEST(Libmagic, CsvOnlyForATable) {
  std::string why;
  const auto magic = OpenMagic(why);
  ASSERT_TRUE(magic) << why;
  test::MemoryFile table("date,item,amount\n2026-12-01,\"Coffee, large\",3.50\n2026-12-02,Bread,2.10\n"
                         "2026-12-03,Milk,1.20\n");
  EXPECT_EQ(magic->Ask(table).ext, ".csv");
  std::string prose;
  for (int i = 1; i <= 12; ++i) prose += "Day " + std::to_string(i) + " of the trip, and the weather held.\n";
  prose += "We left early, ate well, and slept on the train.\nHome at last.\n";
  test::MemoryFile text(prose);
  EXPECT_EQ(magic->Ask(text).ext, ".txt");
}

// Whatever libmagic says about a fragment made for a header row, the chain's
// answer stands (on Windows too, with the database the program carries).
TEST(Libmagic, EveryHeaderRowKeepsTheChainsAnswer) {
  std::string why;
  const auto magic = OpenMagic(why);
  ASSERT_TRUE(magic) << why;
  for (const HeaderRow& row : HeaderRows()) {
    const std::size_t usable = row.condition == Condition::PresentSecondAbsent ? 1 : row.patterns.size();
    for (std::size_t p = 0; p < usable; ++p) {
      std::string digits(row.patterns[p]);
      if (digits.size() % 2) digits += "9";
      test::MemoryFile file(Bytes("11" + digits + "11"));
      const Opinion said = magic->Ask(file);
      EXPECT_FALSE(said.failed) << row.number;
      EXPECT_EQ(ChosenExt(row.extension, said.ext), row.extension)
          << "row " << row.number << ", pattern " << p << ": libmagic said " << said.ext;
    }
  }
}
#endif

}  // namespace
}  // namespace orvik
