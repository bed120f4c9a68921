#include "about.h"
#include "catalogue.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace orvik {
namespace {

struct LanguageGuard {
  ~LanguageGuard() { Language = 0; }
};

TEST(Catalogue, EveryEntryInBothLanguagesExactly) {
  LanguageGuard guard;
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
    for (int entry : {-1, 14, 15, 1000, -1000}) EXPECT_EQ(GetLangText(entry), "");
  }
}

TEST(Catalogue, LookupFollowsTheLanguageAtEachCall) {
  LanguageGuard guard;
  Language = 0;
  EXPECT_EQ(GetLangText(2), "Geht los...");
  Language = 1;
  EXPECT_EQ(GetLangText(2), "Working...");
  Language = 0;
  EXPECT_EQ(GetLangText(2), "Geht los...");
}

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
  EXPECT_NE(FailureLine(FailedOp::Copy, "A.CHK", EXDEV).find("(error 18: "), std::string::npos);
}

}  // namespace
}  // namespace orvik

namespace orvik {
namespace {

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

TEST(TextTable, CatalogueNumbersAreTheFirstFourteenTexts) {
  LanguageGuard guard;
  Language = 1;
  EXPECT_EQ(GetLangText(0), Tr(Text::PointToSource));
  EXPECT_EQ(GetLangText(13), Tr(Text::IdentifiedAfter));
  EXPECT_EQ(GetLangText(14), "") << "the captions that follow are not catalogue entries";
}

TEST(TextTable, VersionComesFromTheBuild) {
  EXPECT_EQ(Tr(Text::AboutVersion, 1), std::string("Version ") + about::kVersion);
  EXPECT_EQ(std::string(about::kProgramTitle),
            std::string("Orvik v") + about::kVersion + " - " + about::kAuthorCredit);
}

}  // namespace
}  // namespace orvik
