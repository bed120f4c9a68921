/*
 * Tests for the message catalogue. GetLangText picks an entry by index in the language set in the
 * global Language at each call, where 0 is German and 1 is English, and gives an empty string
 * outside the table. FailureLine builds a failure line from an operation, the file name run
 * through Printable, and Reason's wording of an errno or a program-own code. Tr reads the larger
 * Text table, whose first fourteen texts are the catalogue's entries. Each test that changes
 * Language holds a LanguageGuard, so the next test starts at 0.
 */
#include "about.h"
#include "catalogue.h"
#include "files.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace orvik {
namespace {

// Setting Language back to 0 in a destructor covers every way out of a test, including an early
// return, so English never leaks into the tests that follow.
struct LanguageGuard {
  ~LanguageGuard() { Language = 0; }
};

TEST(Catalogue, EveryEntryInBothLanguagesExactly) {
  LanguageGuard guard;
  // Column 0 is the text for Language 0 and column 1 for Language 1. English entry 13 is empty
  // because entry 12, " identified as ", already says all of it before the type.
  const char* expected[14][2] = {
      {"Bitte gib das Verzeichnis der CHK-Dateien an !!!", "Please point to the CHK-files directory!"},
      {"Bitte gib das Ausgabeverzeichnis an !!!", "Please point to the output directory!"},
      {"Geht los...", "Working..."},
      {" .CHK Dateien im VZ gefunden!", " .CHK Files found in dir!"},
      {"Bearbeite Datei ", "Working on file "},
      {" von ", " of "},
      {"Statistik", "Statistic"},
      {"CHK-Dateien: ", "CHK-Files"},
      {"davon identifiziert: ", "therefor identified: "},
      {"Quote: ", "Quota: "},
      {"Ende :)", "End :)"},
      {"Ich hoffe, ich konnte dir helfen!", "I hope, i could help you!"},
      {" als ", " identified as "},
      {" identifiziert", ""},
  };
  // Every index from 0 to 13 is compared byte for byte in both languages. Leading and trailing
  // blanks count, since callers join these pieces into lines.
  for (int lang = 0; lang < 2; ++lang) {
    Language = lang;
    for (int entry = 0; entry < 14; ++entry)
      EXPECT_EQ(GetLangText(entry), expected[entry][lang]) << "entry " << entry << " language " << lang;
  }
}

TEST(Catalogue, LookupOutsideTheTableIsEmpty) {
  LanguageGuard guard;
  for (int lang : {0, 1}) {
    Language = lang;
    // -1 and 14 are the first indices outside 0..13. 15, 1000 and -1000 show that neither side is
    // clamped or wrapped back into the table.
    for (int entry : {-1, 14, 15, 1000, -1000}) EXPECT_EQ(GetLangText(entry), "");
  }
}

// The language is read at each lookup and not kept from the first one, so going back to 0 after 1
// gives the German text again.
TEST(Catalogue, LookupFollowsTheLanguageAtEachCall) {
  LanguageGuard guard;
  Language = 0;
  EXPECT_EQ(GetLangText(2), "Geht los...");
  Language = 1;
  EXPECT_EQ(GetLangText(2), "Working...");
  Language = 0;
  EXPECT_EQ(GetLangText(2), "Geht los...");
}

// The line is " !! ", then the verb and "failed" in the current language, then a colon, the name,
// and the reason in parentheses.
TEST(Catalogue, FailureLineNamesFileAndReasonInTheCurrentLanguage) {
  LanguageGuard guard;
  Language = 0;
  EXPECT_EQ(FailureLine(FailedOp::Move, "FILE0001.CHK", EEXIST),
            " !! Verschieben fehlgeschlagen: FILE0001.CHK (Datei existiert bereits)");
  EXPECT_EQ(FailureLine(FailedOp::Copy, "A.CHK", ENOSPC), " !! Kopieren fehlgeschlagen: A.CHK (Datenträger voll)");
  Language = 1;
  EXPECT_EQ(FailureLine(FailedOp::Move, "FILE0001.CHK", EEXIST), " !! Move failed: FILE0001.CHK (file exists)");
  EXPECT_EQ(FailureLine(FailedOp::Copy, "A.CHK", ENOENT), " !! Copy failed: A.CHK (not found)");
  // An errno without a word of ours still says something.
  EXPECT_NE(FailureLine(FailedOp::Copy, "A.CHK", EDOM).find("(error " + std::to_string(EDOM) + ": "),
            std::string::npos);
}

// A read-only fragment that a move to another drive cannot delete: the line
// says why, and what is left where, not just "access denied"; scripts get a
// code of its own.
TEST(Catalogue, ReadOnlyFragmentLineSaysWhyAndWhatIsLeft) {
  LanguageGuard guard;
  Language = 0;
  EXPECT_EQ(FailureLine(FailedOp::Move, "FILE0001.CHK", kFragmentReadOnly),
            " !! Verschieben fehlgeschlagen: FILE0001.CHK (das Fragment ist schreibgeschützt und "
            "lässt sich nicht löschen; es bleibt, wo es ist, ohne Kopie im Ausgabeordner)");
  Language = 1;
  EXPECT_EQ(FailureLine(FailedOp::Move, "FILE0001.CHK", kFragmentReadOnly),
            " !! Move failed: FILE0001.CHK (the fragment is read-only and cannot be deleted; it stays "
            "where it is, with no copy in the output folder)");
  // kFragmentReadOnly stands in for an errno in both FailureLine and ReasonCode. ReasonCode turns
  // it, like EACCES, into a short fixed word that scripts can match on.
  EXPECT_EQ(ReasonCode(kFragmentReadOnly), "fragment-read-only");
  EXPECT_EQ(ReasonCode(EACCES), "access-denied");
}

// A name never breaks its log line: control characters show escaped,
// everything else (UTF-8, backslashes, blanks) as it is.
TEST(Catalogue, NamesInLogLinesShowControlCharactersEscaped) {
  // Printable gives \n, \r and \t their letter escapes and writes other control bytes, ESC, DEL
  // and NUL among them, as \x with two upper-case hex digits. UTF-8 bytes, blanks and backslashes
  // pass through as they are.
  const struct {
    std::string name, shown;
  } cases[] = {
      {"FILE0001.CHK", "FILE0001.CHK"},
      {"A\nB.CHK", "A\\nB.CHK"},
      {std::string("A\nB\r\t.CHK"), "A\\nB\\r\\t.CHK"},
      {std::string("A\x1B[2J\x7F.CHK"), "A\\x1B[2J\\x7F.CHK"},
      {std::string("Gr\xC3\xB6\xC3\x9F" "e C:\\x.CHK"), std::string("Gr\xC3\xB6\xC3\x9F" "e C:\\x.CHK")},
      {std::string("A\0B", 3), "A\\x00B"},
  };
  for (const auto& c : cases) EXPECT_EQ(Printable(c.name), c.shown) << c.shown;
  LanguageGuard guard;
  Language = 1;
  // FailureLine escapes the name the same way before putting it into the line.
  EXPECT_EQ(FailureLine(FailedOp::Read, "A\nB.CHK", EIO), " !! Read failed: A\\nB.CHK (input/output error)");
}

// A German log never falls back on the C runtime's English: every reason the
// file services and the native layers give has a German word, and one
// without (none is known) is only its number.
TEST(Catalogue, EveryReasonTheLayersGiveIsSaidInGerman) {
  LanguageGuard guard;
  Language = 0;
  // Each code listed, both errno values and the program's own codes, needs a German word of its
  // own and must not get the "Fehler " fallback.
  for (int err : {EEXIST, ENOENT, ENOTDIR, EISDIR, EACCES, EPERM, EROFS, ENOSPC, ENAMETOOLONG, EIO,
                  EFBIG, EILSEQ, EINVAL, EBUSY, EAGAIN, EXDEV, EMFILE, ENFILE, ENOMEM, ELOOP, EBADF,
                  ENOTEMPTY, EOPNOTSUPP, ENOSYS, ENODEV, ENXIO, ETIMEDOUT, EINTR, ENOLCK,
                  int{kOutputFolderMissing}, int{kNoSourceFolder}, int{kNoOutputFolder},
                  int{kFragmentReadOnly}}) {
    const std::string reason = Reason(err);
    EXPECT_FALSE(reason.empty()) << err;
    EXPECT_EQ(reason.find("Fehler "), std::string::npos) << err << ": " << reason;
  }
  // Only codes without a word get a number. EDOM gives "Fehler " plus its number, and
  // kWindowsErrorBase + 1392 gives "Windows-Fehler 1392", the base taken off again.
  EXPECT_EQ(Reason(EDOM), "Fehler " + std::to_string(EDOM));
  EXPECT_EQ(Reason(kWindowsErrorBase + 1392), "Windows-Fehler 1392");
}

}  // namespace
}  // namespace orvik

namespace orvik {
namespace {

// Text::Count is one past the last text, so the loop visits each Text once. English
// IdentifiedAfter is the only text allowed to be empty, and language 2 and Count itself both read
// as empty.
TEST(TextTable, EveryTextSaysSomethingInBothLanguages) {
  for (int i = 0; i < static_cast<int>(Text::Count); ++i) {
    const auto text = static_cast<Text>(i);
    for (int language : {0, 1}) {
      if (text == Text::IdentifiedAfter && language == 1) continue;  // English puts nothing after
      EXPECT_FALSE(Tr(text, language).empty()) << "text " << i << " language " << language;
    }
  }
  EXPECT_EQ(Tr(Text::IdentifiedAfter, 1), "");
  EXPECT_EQ(Tr(Text::Go, 2), "");
  EXPECT_EQ(Tr(Text::Count, 0), "");
}

// With Language at 1, the one-argument Tr must agree with GetLangText for indices 0 to 13. Index
// 14 is already outside the catalogue even though the Text table goes on.
TEST(TextTable, CatalogueNumbersAreTheFirstFourteenTexts) {
  LanguageGuard guard;
  Language = 1;
  EXPECT_EQ(GetLangText(0), Tr(Text::PointToSource));
  EXPECT_EQ(GetLangText(13), Tr(Text::IdentifiedAfter));
  EXPECT_EQ(GetLangText(14), "") << "the captions that follow are not catalogue entries";
}

// Both the about text and the program title take about::kVersion, so a new build version changes
// them together.
TEST(TextTable, VersionComesFromTheBuild) {
  EXPECT_EQ(Tr(Text::AboutVersion, 1), std::string("Version ") + about::kVersion);
  EXPECT_EQ(std::string(about::kProgramTitle),
            std::string("Orvik v") + about::kVersion + " - " + about::kAuthorCredit);
}

}  // namespace
}  // namespace orvik
