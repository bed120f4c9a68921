#include "run.h"

#include <gtest/gtest.h>

#include "catalogue.h"
#include "test_support.h"

namespace orvik {
namespace {

using test::Bytes;
using test::Entries;
using test::Exists;
using test::MakeFolder;
using test::MakeLink;
using test::ReadFile;
using test::RecordingView;
using test::TempDir;
using test::WriteFile;

using Lines = std::vector<std::string>;

const std::string kSep(26, '-');

// The log of a German run over ThreeFragments, copied or moved.
const Lines kThreeFragmentsInGerman = {
    "Geht los...",
    kSep,
    "3 .CHK Dateien im VZ gefunden!",
    " --> FILE0000.CHK als .jpg identifiziert",
    " --> FILE0002.CHK als .pdf identifiziert",
    kSep,
    "Statistik",
    "CHK-Dateien: 3",
    "davon identifiziert: 2",
    "Quote: 66.67 %",
    kSep,
    "Ende :)",
    "Ich hoffe, ich konnte dir helfen!",
};

class Run : public ::testing::Test {
 protected:
  void SetUp() override {
    Language = 0;
    SetDecimalSeparator(".");
    view.source = src.path();
    view.output = out.path();
  }
  void TearDown() override {
    Language = 0;
    SetDecimalSeparator(".");
  }
  // Three fragments: a JPEG, something unknown, a PDF.
  void ThreeFragments() { ThreeFragmentsIn(src); }
  static void ThreeFragmentsIn(const TempDir& folder) {
    WriteFile(folder / "FILE0000.CHK", Bytes("FFD8FFE000104A464946") + "jpeg body");
    WriteFile(folder / "FILE0001.CHK", "nothing to see");
    WriteFile(folder / "FILE0002.CHK", "%PDF-1.4 body");
  }
  void Go() { RecoveryRun(view, DefaultFiles()); }

  TempDir src, out;
  RecordingView view;
};

TEST_F(Run, FullRunInGerman) {
  ThreeFragments();
  view.mode = Mode::Copy;
  Go();
  EXPECT_EQ(view.log, kThreeFragmentsInGerman);
  EXPECT_EQ(view.statuses, (Lines{"Bearbeite Datei 1 von 3", "Bearbeite Datei 2 von 3",
                                  "Bearbeite Datei 3 von 3", "Bearbeite Datei 3 von 3"}));
  EXPECT_EQ(view.file_max, 3);
  EXPECT_EQ(view.file_pos, 3);
  EXPECT_EQ(Entries(out.path()), (Lines{"FILE0000.CHK.jpg", "FILE0002.CHK.pdf"}));
  EXPECT_EQ(ReadFile(out / "FILE0002.CHK.pdf"), "%PDF-1.4 body");
  EXPECT_EQ(Entries(src.path()), (Lines{"FILE0000.CHK", "FILE0001.CHK", "FILE0002.CHK"}));
}

TEST_F(Run, FullRunInEnglishMovesFiles) {
  ThreeFragments();
  Language = 1;
  view.mode = Mode::Move;
  Go();
  EXPECT_EQ(view.log, (Lines{
                          "Working...",
                          kSep,
                          "3 .CHK Files found in dir!",
                          " --> FILE0000.CHK identified as .jpg",
                          " --> FILE0002.CHK identified as .pdf",
                          kSep,
                          "Statistic",
                          "CHK-Files3",
                          "therefor identified: 2",
                          "Quota: 66.67 %",
                          kSep,
                          "End :)",
                          "I hope, i could help you!",
                      }));
  EXPECT_EQ(view.status, "Working on file 3 of 3");
  EXPECT_EQ(Entries(out.path()), (Lines{"FILE0000.CHK.jpg", "FILE0002.CHK.pdf"}));
  EXPECT_EQ(Entries(src.path()), (Lines{"FILE0001.CHK"}));
}

TEST_F(Run, NeitherCopyNorMoveWithoutASelection) {
  ThreeFragments();
  view.mode = Mode::Neither;
  Go();
  EXPECT_EQ(view.log[3], " --> FILE0000.CHK als .jpg identifiziert");
  EXPECT_EQ(view.log[8], "davon identifiziert: 2");
  EXPECT_TRUE(Entries(out.path()).empty());
  EXPECT_EQ(Entries(src.path()).size(), 3u);
}

// A run that only identifies writes nowhere: not even a stale temporary in
// the folder it reads (which may be the damaged disk) is removed.
TEST_F(Run, IdentifyingWritesNothingAnywhere) {
  ThreeFragments();
  WriteFile(src / ".orvik-1-0.tmp", "a stale temporary");
  view.output = src.path();  // as orvik-cli identify gives it
  view.mode = Mode::Neither;
  Go();
  EXPECT_TRUE(Exists(src / ".orvik-1-0.tmp"));
  EXPECT_EQ(Entries(src.path()).size(), 4u);
}

TEST_F(Run, RefusedRunsKeepTheEarlierLog) {
  view.log = {"earlier"};
  view.file_min = 5, view.file_max = 9, view.file_pos = 7;
  struct Case {
    std::string source, output;
    std::string line;
  } cases[] = {
      {"", "", "Bitte gib das Verzeichnis der CHK-Dateien an !!!"},
      {" \t\r\n", "/tmp", "Bitte gib das Verzeichnis der CHK-Dateien an !!!"},
      {"/tmp", "", "Bitte gib das Ausgabeverzeichnis an !!!"},
      {"/tmp", "   ", "Bitte gib das Ausgabeverzeichnis an !!!"},
  };
  Lines expected = {"earlier"};
  for (const Case& c : cases) {
    view.source = c.source;
    view.output = c.output;
    Go();
    expected.push_back(c.line);
    EXPECT_EQ(view.log, expected);
    EXPECT_EQ(view.file_min, 0);
    EXPECT_EQ(view.file_max, 0);
    EXPECT_EQ(view.file_pos, 0);
  }
  Language = 1;
  view.source = "";
  Go();
  EXPECT_EQ(view.log.back(), "Please point to the CHK-files directory!");
  view.source = "/tmp";
  view.output = "";
  Go();
  EXPECT_EQ(view.log.back(), "Please point to the output directory!");
  EXPECT_TRUE(view.statuses.empty());
}

TEST_F(Run, EmptyOrMissingSourceFolderGivesTheShortLog) {
  view.status = "from the run before";
  // A folder that cannot be listed is said in one line after the count line.
  for (const std::string& source : {src.path(), src / "missing", src.path() + " "}) {
    view.source = source;
    Go();
    Lines expected{"Geht los...", kSep, "0 .CHK Dateien im VZ gefunden!", kSep, "Ende :)",
                   "Ich hoffe, ich konnte dir helfen!"};
#ifdef _WIN32
    // Windows drops a trailing blank of a typed folder: that is the folder itself.
    const bool missing = source == src / "missing";
#else
    const bool missing = source != src.path();
#endif
    if (missing)
      expected.insert(expected.begin() + 3, " !! Verzeichnis nicht lesbar: " + source + " (nicht gefunden)");
    EXPECT_EQ(view.log, expected)
        << source;
  }
  EXPECT_EQ(view.status, "from the run before");
  EXPECT_TRUE(view.statuses.empty());
}

TEST_F(Run, EntriesThatAreNotFragmentsCountButAreNeverIdentified) {
  MakeFolder(src / "SUB.CHK");
  WriteFile(src / "EMPTY.CHK", "");
  WriteFile(src / "SHORT.chk", Bytes("FFD8FF"));  // three bytes are enough
  std::string no_link;
  const bool linked = MakeLink(src / "SHORT.chk", src / "LINK.CHK", no_link);
  WriteFile(src / "photo.jpg", Bytes("FFD8FF"));  // not a fragment name
  view.mode = Mode::Move;
  Go();
  EXPECT_EQ(view.log[2], linked ? "4 .CHK Dateien im VZ gefunden!" : "3 .CHK Dateien im VZ gefunden!");
  EXPECT_EQ(view.log[3], " --> SHORT.chk als .jpg identifiziert");
  EXPECT_EQ(view.log[4], kSep);
  EXPECT_EQ(view.log[8], linked ? "Quote: 25.00 %" : "Quote: 33.33 %");
  EXPECT_EQ(Entries(out.path()), (Lines{"SHORT.chk.jpg"}));
  if (!linked) GTEST_SKIP() << "checked all but a link: " << no_link;
}

// Names as users' disks hold them: umlauts, an emoji, a blank, a name of
// 255 characters in a folder deep enough that the paths pass 260
// characters (Windows' old limit).
TEST_F(Run, NonAsciiAndLongNames) {
  const std::string deep = src / ("Fundst\u00fccke \u00c4\u00d6\u00dc-" + std::string(120, 'd'));
  const std::string to = out / ("Ausgabe-\u00df-" + std::string(120, 'o'));
  ASSERT_TRUE(MakeFolder(deep));
  ASSERT_TRUE(MakeFolder(to));
  const std::string umlaut = "\u00c4rger \U0001F600.CHK";
  const std::string long_name = std::string(247, 'L') + ".CHK";  // 251, and 255 with ".jpg"
  WriteFile(JoinPath(deep, umlaut), Bytes("FFD8FFE000104A464946") + "jpeg body");
  WriteFile(JoinPath(deep, long_name), "%PDF-1.4 body");
  view.source = deep;
  view.output = to;
  view.mode = Mode::Move;
  Go();
  EXPECT_EQ(view.log[3], " --> " + long_name + " als .pdf identifiziert");
  EXPECT_EQ(view.log[4], " --> " + umlaut + " als .jpg identifiziert");
  EXPECT_EQ(view.log[5], kSep);
  EXPECT_EQ(Entries(to), (Lines{long_name + ".pdf", umlaut + ".jpg"}));
  EXPECT_EQ(ReadFile(JoinPath(to, long_name + ".pdf")), "%PDF-1.4 body");
  EXPECT_TRUE(Entries(deep).empty());
}

TEST_F(Run, FolderTextEndingInASeparatorWorks) {
  ThreeFragments();
  view.source = src.path() + "/";
  view.output = out.path() + "/";
  view.mode = Mode::Move;
  Go();
  EXPECT_EQ(Entries(out.path()), (Lines{"FILE0000.CHK.jpg", "FILE0002.CHK.pdf"}));
}

TEST_F(Run, MoveOntoAnExistingFileLeavesTheFragmentAndSaysSo) {
  ThreeFragments();
  WriteFile(out / "FILE0000.CHK.jpg", "already here");
  view.mode = Mode::Move;
  Go();
  EXPECT_EQ(view.log[3], " --> FILE0000.CHK als .jpg identifiziert");
  EXPECT_EQ(view.log[4], " !! Verschieben fehlgeschlagen: FILE0000.CHK (Datei existiert bereits)");
  EXPECT_EQ(view.log[5], " --> FILE0002.CHK als .pdf identifiziert");
  EXPECT_EQ(view.log[9], "davon identifiziert: 2");  // still counts as identified
  EXPECT_EQ(ReadFile(out / "FILE0000.CHK.jpg"), "already here");
  EXPECT_EQ(Entries(src.path()), (Lines{"FILE0000.CHK", "FILE0001.CHK"}));
}

// A repeated copy finds its earlier outputs identical and says nothing; an
// output that differs (another fragment of the same name) is never replaced.
TEST_F(Run, CopyNeverReplacesAnEarlierCopyAndIgnoresItsOwnOutput) {
  ThreeFragments();
  view.mode = Mode::Copy;
  view.output = src.path();  // copies land next to the fragments
  Go();
  Go();
  EXPECT_EQ(view.log[2], "3 .CHK Dateien im VZ gefunden!");  // the copies are not fragments
  EXPECT_EQ(view.log[5], kSep);  // two per-file lines and no failure line
  EXPECT_EQ(Entries(src.path()), (Lines{"FILE0000.CHK", "FILE0000.CHK.jpg", "FILE0001.CHK", "FILE0002.CHK",
                                        "FILE0002.CHK.pdf"}));

  WriteFile(out / "FILE0002.CHK.pdf", "another FILE0002");
  view.output = out.path();
  Go();
  EXPECT_EQ(ReadFile(out / "FILE0002.CHK.pdf"), "another FILE0002");
  EXPECT_EQ(view.log[5], " !! Kopieren fehlgeschlagen: FILE0002.CHK (Datei existiert bereits)");
}

// A missing output folder is made, with its missing parents, before the
// first fragment, and one line says so. One that cannot be made ends the run
// there, with one line that says why: no fragment is touched. A run that
// only identifies, or finds no fragment, makes nothing.
TEST_F(Run, MissingOutputFolderIsMadeOrNoFragmentIsTouched) {
  WriteFile(out / "a file", "x");
  struct Case {
    const char* what;
    Mode mode;
    std::string output;  // within out
    bool fragments;
    std::string line;    // after the count line; "" when none
    Lines made;          // what the output folder holds afterwards; empty when not made
  };
  const Case cases[] = {
      {"copy, with parents", Mode::Copy, "new/deeper", true, "Output folder created: ",
       {"FILE0000.CHK.jpg", "FILE0002.CHK.pdf"}},
      {"move, typed with a separator", Mode::Move, "moved/", true, "Output folder created: ",
       {"FILE0000.CHK.jpg", "FILE0002.CHK.pdf"}},
      {"under a file", Mode::Copy, "a file/sub", true, " !! Output folder not created: ", {}},
      {"a file", Mode::Move, "a file", true, " !! Output folder not created: ", {}},
      {"identify only", Mode::Neither, "identify", true, "", {}},
      {"no fragments", Mode::Copy, "empty", false, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir from;
    if (c.fragments) ThreeFragmentsIn(from);
    RecordingView run;
    run.source = from.path();
    run.output = out.path() + "/" + c.output;
    run.mode = c.mode;
    Language = 1;
    const RunTotals totals = RecoveryRun(run, DefaultFiles());
    ASSERT_GE(run.log.size(), 5u);
    const std::string reason = c.line.starts_with(" !! ") ? " (not a directory)" : "";
    if (c.line.empty())
      EXPECT_FALSE(run.log[3].starts_with("Output folder")) << run.log[3];
    else
      EXPECT_EQ(run.log[3], c.line + NormalizePath(run.output) + reason);  // as the system spells it
    if (!c.made.empty()) {
      EXPECT_EQ(Entries(run.output), c.made);
      EXPECT_EQ(run.log[4], " --> FILE0000.CHK identified as .jpg");
    } else if (c.line.starts_with(" !! ")) {
      EXPECT_EQ(totals.output_error, ENOTDIR);
      EXPECT_EQ(run.log[4], kSep) << "the statistics follow at once";
      EXPECT_EQ(totals.identified, 0);
      EXPECT_EQ(ReadFile(out / "a file"), "x");
    } else {
      EXPECT_FALSE(Exists(run.output));
    }
    EXPECT_EQ(Entries(from.path()).size(), c.mode == Mode::Move && !c.made.empty() ? 1u : c.fragments ? 3u : 0u);
  }
}

TEST(Percent, TwoDecimalsRoundedWithTheRegionalSeparator) {
  struct {
    int identified, count;
    const char* dot;
    const char* comma;
  } cases[] = {{2, 3, "66.67", "66,67"}, {1, 8, "12.50", "12,50"}, {0, 5, "0.00", "0,00"},
               {5, 5, "100.00", "100,00"}, {1, 3, "33.33", "33,33"}, {1, 200000, "0.00", "0,00"}};
  for (const auto& c : cases) {
    const double value = static_cast<double>(c.identified) / c.count * 100.0;
    SetDecimalSeparator(".");
    EXPECT_EQ(FormatPercent(value), c.dot);
    SetDecimalSeparator(",");
    EXPECT_EQ(FormatPercent(value), c.comma);
  }
  SetDecimalSeparator("");
  EXPECT_EQ(FormatPercent(50), "50.00");
}

TEST_F(Run, StatisticsUseTheRegionalSeparator) {
  ThreeFragments();
  SetDecimalSeparator(",");
  view.mode = Mode::Neither;
  Go();
  EXPECT_EQ(view.log[9], "Quote: 66,67 %");
}

// A switch to English while the run processes events changes the very next
// line; the copy/move choice changed with it prepares the next run.
TEST_F(Run, LanguageSwitchDuringTheRun) {
  ThreeFragments();
  view.mode = Mode::Copy;
  view.on_events = [&] {
    if (view.statuses.size() == 1 && Language == 0) {
      Language = 1;
      view.mode = Mode::Neither;
    }
  };
  Go();
  EXPECT_EQ(view.log[3], " --> FILE0000.CHK als .jpg identifiziert");
  EXPECT_EQ(view.log[4], " --> FILE0002.CHK identified as .pdf");
  EXPECT_EQ(view.log.back(), "I hope, i could help you!");
  EXPECT_EQ(view.statuses, (Lines{"Bearbeite Datei 1 von 3", "Working on file 2 of 3",
                                  "Working on file 3 of 3", "Working on file 3 of 3"}));
  EXPECT_EQ(Entries(out.path()), (Lines{"FILE0000.CHK.jpg", "FILE0002.CHK.pdf"}));
}

// The run asks for its settings once, as it starts: whatever the front end
// answers later (a folder field edited or emptied, another option chosen
// during the run) sends none of this run's files elsewhere.
TEST_F(Run, SettingsAreReadOnceAsTheRunStarts) {
  struct Later : RecordingView {
    RunSettings later;
    int asked = 0;
    RunSettings Settings() override { return asked++ == 0 ? RecordingView::Settings() : later; }
  };
  TempDir elsewhere;
  const RunSettings cases[] = {
      {elsewhere.path(), elsewhere.path(), Mode::Copy},
      {"", "", Mode::Neither},
  };
  for (const RunSettings& later : cases) {
    TempDir from, to;
    ThreeFragmentsIn(from);
    Later changing;
    changing.source = from.path();
    changing.output = to.path();
    changing.mode = Mode::Move;
    changing.later = later;
    RecoveryRun(changing, DefaultFiles());
    EXPECT_EQ(changing.asked, 1) << later.source;
    EXPECT_EQ(changing.log, kThreeFragmentsInGerman) << later.source;
    EXPECT_EQ(Entries(to.path()), (Lines{"FILE0000.CHK.jpg", "FILE0002.CHK.pdf"})) << later.source;
    EXPECT_EQ(Entries(from.path()), Lines{"FILE0001.CHK"}) << later.source;
    EXPECT_TRUE(Entries(elsewhere.path()).empty()) << later.source;
  }
}

// Entries that appear after counting are processed, but the bar and the
// status line never go past the count, and the statistics use it.
TEST_F(Run, EntriesAddedAfterCountingNeverPassTheTotal) {
  ThreeFragments();
  view.mode = Mode::Neither;
  view.on_events = [&] {
    if (view.events == 2) WriteFile(src / "FILE0003.CHK", "%PDF late");
  };
  Go();
  EXPECT_EQ(view.log[2], "3 .CHK Dateien im VZ gefunden!");
  EXPECT_EQ(view.log[5], " --> FILE0003.CHK als .pdf identifiziert");
  EXPECT_EQ(view.statuses.back(), "Bearbeite Datei 3 von 3");
  EXPECT_EQ(view.statuses.size(), 5u);
  EXPECT_EQ(view.log[9], "davon identifiziert: 3");
  EXPECT_EQ(view.log[10], "Quote: 100.00 %");
}

// A stop request in the middle of a large copy or a deep scan cuts it short:
// the fragment stays, nothing is left in the output folder, one line says
// so, and the statistics follow.
TEST_F(Run, StopDuringALargeCopyOrScanEndsItAndLeavesNothing) {
  struct Case {
    const char* what;
    std::string big;
    std::string line;
  };
  const Case cases[] = {
      {"copy", Bytes("FFD8FFE000104A464946") + std::string(3 << 20, 'x'),
       " !! Kopieren fehlgeschlagen: BIG.CHK (angehalten, bevor es fertig war; nichts verändert)"},
      // The banner at the end would make it .xls: the scan never gets there.
      {"scan", Bytes("D0CF11E0A1B11AE1") + std::string(3 << 20, '\0') + "Microsoft Excel",
       " !! Prüfung nicht beendet: BIG.CHK (angehalten, bevor es fertig war; nichts verändert)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir from, to;
    WriteFile(from / "BIG.CHK", c.big);
    WriteFile(from / "SMALL.CHK", "%PDF-1.4 body");
    RecordingView stopping;
    stopping.source = from.path();
    stopping.output = to.path();
    stopping.mode = Mode::Copy;
    stopping.on_events = [&] {
      if (stopping.log.back().starts_with(" --> BIG.CHK") || stopping.scan_pos > 0) stopping.stop = true;
    };
    const RunTotals totals = RecoveryRun(stopping, DefaultFiles());
    EXPECT_TRUE(totals.stopped);
    const auto said = std::find(stopping.log.begin(), stopping.log.end(), c.line);
    ASSERT_NE(said, stopping.log.end());
    ASSERT_GE(stopping.log.end() - said, 3);
    EXPECT_EQ(*(said + 1), "--------------------------");
    EXPECT_EQ(*(said + 2), "Statistik");
    EXPECT_EQ(std::count_if(stopping.log.begin(), stopping.log.end(),
                            [](const std::string& line) { return line.starts_with(" !! "); }),
              1);
    EXPECT_EQ(ReadFile(from / "BIG.CHK"), c.big);
    EXPECT_TRUE(Exists(from / "SMALL.CHK"));
    EXPECT_TRUE(Entries(to.path()).empty());
    if (std::string_view(c.what) == "scan") {
      EXPECT_FALSE(stopping.scan_visible);
      EXPECT_LT(stopping.scan_pos, 3 << 20);
    }
  }
}

// A source folder that vanishes midway (a stick pulled out) is said once,
// and the run ends there with the statistics; not one line per fragment.
TEST_F(Run, SourceFolderThatVanishesIsSaidOnce) {
  for (int i = 0; i < 20; ++i) WriteFile(src / ("FILE" + std::to_string(1000 + i) + ".CHK"), "%PDF-1.4 body");
  view.mode = Mode::Neither;
  view.on_events = [&] {
    if (view.statuses.size() == 2 && Exists(src.path())) test::RemoveAll(src.path());
  };
  RunTotals totals = RecoveryRun(view, DefaultFiles());
  const auto failures = std::count_if(view.log.begin(), view.log.end(),
                                      [](const std::string& line) { return line.starts_with(" !! "); });
  EXPECT_EQ(failures, 1);
  const auto gone = std::find(view.log.begin(), view.log.end(),
                              " !! Quellverzeichnis nicht mehr vorhanden, Abbruch: " + src.path());
  ASSERT_NE(gone, view.log.end());
  EXPECT_EQ(*(gone + 1), "--------------------------");
  EXPECT_EQ(*(gone + 2), "Statistik");
  EXPECT_EQ(totals.identified, 2);
  EXPECT_FALSE(totals.listed);
}

// Copying a large fragment lets the window process events between the
// copy's blocks; small ones copy in one block and add no event processing.
TEST_F(Run, WindowGetsItsTurnDuringALargeCopy) {
  const std::string big = Bytes("FFD8FFE000104A464946") + std::string(3 << 20, 'x');
  WriteFile(src / "BIG.CHK", big);
  WriteFile(src / "SMALL.CHK", "%PDF-1.4 body");
  view.mode = Mode::Copy;
  int during_copy = 0;
  view.on_events = [&] {
    if (view.log.back().starts_with(" --> BIG.CHK") && !Exists(out / "BIG.CHK.jpg")) ++during_copy;
  };
  Go();
  EXPECT_EQ(during_copy, 3);  // after each but the last of four 1 MiB blocks
  EXPECT_EQ(view.events, 2 + 2 + 1 + 3);
  EXPECT_EQ(Entries(out.path()), (Lines{"BIG.CHK.jpg", "SMALL.CHK.pdf"}));
  EXPECT_EQ(ReadFile(out / "BIG.CHK.jpg"), big);
  EXPECT_FALSE(DefaultFiles().SetHandleInput({})) << "the run leaves no idle behind";
  // The bytes written so far after those blocks, then the end; the small
  // fragment's copy is one block and says nothing.
  const std::int64_t size = static_cast<std::int64_t>(big.size()), mib = 1 << 20;
  ASSERT_EQ(view.copies.size(), 4u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(view.copies[i].active);
    EXPECT_EQ(view.copies[i].read, (i + 1) * mib);
    EXPECT_EQ(view.copies[i].size, size);
  }
  EXPECT_FALSE(view.copies[3].active);
  EXPECT_FALSE(DefaultFiles().SetCopyProgress({})) << "nor a progress report";
}

// Both listings of a large folder let the window process events while they
// read it, whatever the entries are; a small folder lists without.
TEST_F(Run, WindowGetsItsTurnWhileALargeFolderIsListed) {
  for (int i = 0; i < 2100; ++i) WriteFile(src / ("other" + std::to_string(i)), "");
  WriteFile(src / "A.CHK", "");
  view.mode = Mode::Neither;
  int counting = 0, processing = 0;
  view.on_events = [&] {
    if (view.log.size() == 2 && view.file_max == 0) ++counting;  // also the pass before it
    if (view.log.size() == 3 && view.file_pos == 0) ++processing;
  };
  Go();
  EXPECT_EQ(view.log[2], "1 .CHK Dateien im VZ gefunden!");
  EXPECT_GE(counting, 1 + 2);
  EXPECT_GE(processing, 2);
  // After the opening lines and after the count, two in each listing, one
  // after the file and one at the end.
  EXPECT_EQ(view.events, 8);
}

TEST_F(Run, DeepScanShowsAndHidesTheScanBar) {
  std::string doc = Bytes("D0CF11E0A1B11AE1") + std::string(5000, '\0') + "Microsoft Excel";
  WriteFile(src / "DOC.CHK", doc);
  WriteFile(src / "NOBANNER.CHK", Bytes("D0CF11E0A1B11AE1") + std::string(600, '\0'));
  view.mode = Mode::Copy;
  bool seen_visible = false;
  view.on_events = [&] { seen_visible |= view.scan_visible && view.scan_max == 5000 + 8 + 15; };
  Go();
  EXPECT_EQ(view.log[3], " --> DOC.CHK als .xls identifiziert");
  EXPECT_EQ(view.log[4], kSep);
  EXPECT_TRUE(seen_visible);
  EXPECT_FALSE(view.scan_visible);
  EXPECT_LE(view.scan_pos, view.scan_max);
  EXPECT_EQ(Entries(out.path()), (Lines{"DOC.CHK.xls"}));
}

#ifdef _WIN32
// A drive's root as a folder text, with a backslash, a "/", nothing, or a
// "\\?\" or "\\.\" prefix: each form means the root, and the paths the run
// reports are the root's as Windows spells it. The second volume's drive is
// used, where tests may write.
TEST_F(Run, DriveRootsAsFolders) {
  std::string why;
  const std::string second = test::SecondVolume(why);
  if (second.size() < 2 || second[1] != ':') GTEST_SKIP() << (why.empty() ? "no drive letter" : why);
  const std::string drive = second.substr(0, 2);
  // Names of this test's own, since other tests use the same drive.
  const std::string tag = SplitPath(src.path()).name;
  int round = 0;
  const std::pair<std::string, std::string> roots[] = {
      {drive + "\\", drive + "\\"}, {drive + "/", drive + "\\"}, {drive, drive + "\\"},
      {"\\\\?\\" + drive + "\\", "\\\\?\\" + drive + "\\"}, {"\\\\.\\" + drive + "/", "\\\\.\\" + drive + "\\"}};
  for (const auto& [root, shown] : roots) {
    SCOPED_TRACE(root);
    const std::string name = tag + "-" + std::to_string(round++) + ".CHK";
    const std::string at_root = JoinPath(drive, name);
    WriteFile(src / name, "%PDF-1.4 copied");
    view.source = src.path();
    view.output = root;
    view.mode = Mode::Copy;
    Go();
    EXPECT_EQ(view.log[3], " --> " + name + " als .pdf identifiziert");
    EXPECT_EQ(view.log[4], kSep);
    EXPECT_EQ(ReadFile(at_root + ".pdf"), "%PDF-1.4 copied");
    test::RemoveFile(at_root + ".pdf");
    test::RemoveFile(src / name);

    WriteFile(at_root, "%PDF-1.4 moved");
    view.source = root;
    view.output = out.path();
    view.mode = Mode::Move;
    view.reports.clear();
    Go();
    EXPECT_EQ(view.log[3], " --> " + name + " als .pdf identifiziert");
    EXPECT_EQ(view.log[4], kSep);
    EXPECT_EQ(ReadFile(out / (name + ".pdf")), "%PDF-1.4 moved");
    EXPECT_FALSE(Exists(at_root));
    for (const FileReport& report : view.reports) {
      if (report.name == name) {
        EXPECT_EQ(report.path, shown + name);
      }
    }
    test::RemoveFile(at_root);
  }
}

// The same folders in the spellings Windows users type give the same run as
// the plain spelling: the same log, the same files, and the paths of the
// fragments are the folder as Windows resolves it ("\\?\" and "\\.\" kept)
// plus the name, with "\" only.
TEST_F(Run, FolderSpellingsAsWindowsReadsThem) {
  // Relative spellings start from the scratch folders' own folder.
  struct Cwd {
    std::string saved = test::CurrentFolder();
    ~Cwd() { test::ChangeFolder(saved); }
  } cwd;
  ASSERT_TRUE(test::ChangeFolder(SplitPath(src.path()).folder));
  auto slashed = [](std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
  };
  // The spelling of a folder, and how the run must show it.
  using Spelling = std::function<std::pair<std::string, std::string>(const std::string& folder)>;
  const std::pair<const char*, Spelling> spellings[] = {
      {"plain", [](const std::string& f) { return std::pair{f, f}; }},
      {"verbatim", [](const std::string& f) { return std::pair{"\\\\?\\" + f, "\\\\?\\" + f}; }},
      {"device", [](const std::string& f) { return std::pair{"\\\\.\\" + f, "\\\\.\\" + f}; }},
      {"trailing dot", [](const std::string& f) { return std::pair{f + ".", f}; }},
      {"trailing blanks and dots", [](const std::string& f) { return std::pair{f + " . ", f}; }},
      {"forward slashes", [&](const std::string& f) { return std::pair{slashed(f), f}; }},
      {"dot and dot-dot", [](const std::string& f) { return std::pair{f + "\\.\\sub\\..\\", f + "\\"}; }},
      {"relative", [](const std::string& f) { return std::pair{".\\" + SplitPath(f).name, f}; }},
  };
  for (const auto& [what, spell] : spellings) {
    for (Mode mode : {Mode::Copy, Mode::Move, Mode::Neither}) {
      SCOPED_TRACE(std::string(what) + (mode == Mode::Copy ? ", copy" : mode == Mode::Move ? ", move" : ", neither"));
      TempDir from, to;
      ThreeFragmentsIn(from);
      const auto [source, shown] = spell(from.path());
      RecordingView spelled;
      spelled.source = source;
      spelled.output = spell(to.path()).first;
      spelled.mode = mode;
      RecoveryRun(spelled, DefaultFiles());
      EXPECT_EQ(spelled.log, kThreeFragmentsInGerman);
      EXPECT_EQ(spelled.reports.size(), 3u);
      for (const FileReport& report : spelled.reports) {
        EXPECT_EQ(report.path, shown + (shown.back() == '\\' ? "" : "\\") + report.name);
        EXPECT_EQ(report.error, 0) << report.name;
      }
      const Lines outputs = mode == Mode::Neither ? Lines{} : Lines{"FILE0000.CHK.jpg", "FILE0002.CHK.pdf"};
      const Lines left = mode == Mode::Move ? Lines{"FILE0001.CHK"}
                                            : Lines{"FILE0000.CHK", "FILE0001.CHK", "FILE0002.CHK"};
      EXPECT_EQ(Entries(to.path()), outputs);
      EXPECT_EQ(Entries(from.path()), left);
    }
  }
  // A folder that cannot be listed is named as Windows resolves it.
  view.source = slashed(src / "missing") + "/";
  Go();
  EXPECT_EQ(view.log[3], " !! Verzeichnis nicht lesbar: " + (src / "missing") + "\\ (nicht gefunden)");
}
#endif

}  // namespace
}  // namespace orvik
