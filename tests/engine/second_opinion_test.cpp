// The second opinion inside a run: who is asked, what the fragment gets,
// what the log says, and a failure that leaves the fragment as the chain
// left it. A scripted opinion stands in for libmagic here; orvik-cli's tests
// put real libmagic to real files.
#include "second_opinion.h"

#include <cerrno>
#include <map>

#include <gtest/gtest.h>

#include "reference_walk.h"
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
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChosenExt(c.rule_ext, c.magic_ext), c.chosen) << c.rule_ext << " + " << c.magic_ext;
  for (std::string_view ext : {"", ".zip"}) EXPECT_TRUE(WantsSecondOpinion(ext)) << ext;
  for (std::string_view ext : {".jpg", ".odt", ".docx", ".html"}) EXPECT_FALSE(WantsSecondOpinion(ext)) << ext;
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
#endif

}  // namespace
}  // namespace orvik
