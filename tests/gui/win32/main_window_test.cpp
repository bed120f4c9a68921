// The main window as a user drives it, through window messages: start state,
// language flags, Go over real folders, what can happen in the middle of a
// run, and the layout.

#include "harness.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>

#include "registry.h"
#include "run.h"
#include "second_opinion.h"

namespace orvik::win::test {
namespace {

using Lines = std::vector<std::string>;

const std::string kCaption = "Orvik v2.0.1 - by the Orvik team";

// What the user reads off the window, in ApplyLanguage's order, then the
// selected option's index, the caption and the Options menu.
Lines Captions(TfrmMain& w) {
  Lines texts = {
      MenuText(w, kDatei2Position, true), MenuText(w, kN2Position, true), MenuText(w, kBeenden2, false),
      MenuText(w, kInfo2, false),         TextOf(MainControl(w, "lblOrdnerCHKDateien")),
      TextOf(MainControl(w, "lblAusgabeCHKDateien")),
  };
  for (const std::wstring& item : w.RadioGroup1().Items()) texts.push_back(Utf8(item));
  texts.push_back(TextOf(MainControl(w, "Button2")));
  texts.push_back(std::to_string(w.RadioGroup1().ItemIndex()));
  texts.push_back(TextOf(w.hwnd()));
  texts.push_back(MenuText(w, kOptionen1Position, true));
  texts.push_back(MenuText(w, kWeitereDateitypenerkennen1, false));
  return texts;
}

const Lines kGermanAtStart = {"Datei",   "?", "Beenden", "Info...", "Wo liegen die CHK Dateien",
                              "Wohin sollen die Ausgabedateien", "Kopieren", "Verschieben", "Los", "1",
                              kCaption, "Optionen", "Weitere Dateitypen erkennen"};

// After a switch: "Info" without the dots, and the option chosen then.
Lines Switched(Lines texts, const std::string& index) {
  texts[3] = "Info";
  texts[9] = index;
  return texts;
}

const Lines kEnglish = {"File", "?",    "Exit", "Info", "Directory of CHK-Files", "Output Directory",
                        "Copy", "Move", "Go",   "1",    kCaption, "Options", "Recognise more file types"};

struct Bar {
  int low, high, position;
  bool visible;
  bool operator==(const Bar&) const = default;
};

Bar BarOf(HWND bar) {
  PBRANGE range{};
  SendMessageW(bar, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
  return {range.iLow, range.iHigh, static_cast<int>(SendMessageW(bar, PBM_GETPOS, 0, 0)),
          IsWindowVisible(bar) != FALSE};
}

class MainWindow : public testing::Test {
 protected:
  void SetUp() override { orvik::Language = 1; }  // whatever came before
  template <typename W>
  void Open(W& w) {
    ASSERT_TRUE(w.Create());
    w.Show();
  }
};

TEST_F(MainWindow, StartState) {
  TestMain w;
  Open(w);
  EXPECT_EQ(orvik::Language, 0);  // a new window starts in German
  EXPECT_EQ(Captions(w), kGermanAtStart);
  EXPECT_EQ(CheckedOptions(w), Lines{"Verschieben"});
  EXPECT_EQ(TextOf(MainControl(w, "DirectoryEdit1")), "");
  EXPECT_EQ(TextOf(MainControl(w, "DirectoryEdit2")), "");
  EXPECT_EQ(LogLines(w), Lines{});
  EXPECT_EQ(Status(w), "");
  HWND memo = MainControl(w, "Memo1");
  EXPECT_TRUE(GetWindowLongW(memo, GWL_STYLE) & ES_READONLY);
  EXPECT_TRUE(GetWindowLongW(memo, GWL_STYLE) & ES_MULTILINE);
  for (const char* name : {"ProgressBar1", "ProgressBar2"})
    EXPECT_EQ(BarOf(MainControl(w, name)), (Bar{0, 100, 0, true})) << name;
  // One smooth bar, one segmented.
  EXPECT_TRUE(GetWindowLongW(MainControl(w, "ProgressBar1"), GWL_STYLE) & PBS_SMOOTH);
  EXPECT_FALSE(GetWindowLongW(MainControl(w, "ProgressBar2"), GWL_STYLE) & PBS_SMOOTH);
  EXPECT_TRUE(GetWindowLongW(MainControl(w, "StatusBar1"), GWL_STYLE) & SBARS_SIZEGRIP);
  // The program's icon, on the window too.
  EXPECT_NE(SendMessageW(w.hwnd(), WM_GETICON, ICON_BIG, 0), 0);
  EXPECT_NE(SendMessageW(w.hwnd(), WM_GETICON, ICON_SMALL, 0), 0);
  // No access letters in the menu (and no accelerators exist to give shortcuts).
  for (const std::string& text : {MenuText(w, 0, true), MenuText(w, 1, true), MenuText(w, 2, true),
                                  MenuText(w, kBeenden2, false), MenuText(w, kInfo2, false),
                                  MenuText(w, kWeitereDateitypenerkennen1, false)})
    EXPECT_EQ(text.find('&'), std::string::npos) << text;
}

TEST_F(MainWindow, FlagButtons) {
  TestMain w;
  Open(w);
  HWND german = MainControl(w, "SpeedButton1");
  HWND english = MainControl(w, "SpeedButton2");

  // The flag of the current language changes nothing at all.
  Click(german);
  EXPECT_EQ(orvik::Language, 0);
  EXPECT_EQ(Captions(w), kGermanAtStart);
  EXPECT_EQ(CheckedOptions(w), Lines{"Verschieben"});

  Click(english);
  EXPECT_EQ(orvik::Language, 1);
  EXPECT_EQ(Captions(w), kEnglish);
  EXPECT_EQ(CheckedOptions(w), Lines{"Move"});

  // A choice made after the switch survives a second press.
  Click(Option(w, "Copy"));
  Click(english);
  EXPECT_EQ(orvik::Language, 1);
  EXPECT_EQ(CheckedOptions(w), Lines{"Copy"});
  EXPECT_EQ(w.RadioGroup1().ItemIndex(), 0);

  // Back in German the dots of "Info..." do not return, and the choice
  // stays.
  Click(german);
  EXPECT_EQ(orvik::Language, 0);
  EXPECT_EQ(Captions(w), Switched(kGermanAtStart, "0"));
  EXPECT_EQ(CheckedOptions(w), Lines{"Kopieren"});
}

// A switch changes the words only: the copy/move choice stays as the user
// left it, whenever it was made.
struct Choice {
  const char* name;
  Lines clicks;  // a flag ("de", "en") or an option
  std::string checked;
};

void PrintTo(const Choice& c, std::ostream* out) { *out << c.name; }

class LanguageSwitch : public MainWindow, public testing::WithParamInterface<Choice> {};

TEST_P(LanguageSwitch, KeepsTheChoice) {
  const Choice& c = GetParam();
  TestMain w;
  Open(w);
  for (const std::string& click : c.clicks) {
    if (click == "de" || click == "en")
      Click(MainControl(w, click == "de" ? "SpeedButton1" : "SpeedButton2"));
    else
      Click(Option(w, click));
  }
  EXPECT_EQ(CheckedOptions(w), Lines{c.checked});
  EXPECT_EQ(w.Settings().mode, c.checked == "Copy" || c.checked == "Kopieren" ? Mode::Copy : Mode::Move);
}

INSTANTIATE_TEST_SUITE_P(, LanguageSwitch,
                         testing::Values(Choice{"MoveFromTheStartToEnglish", {"en"}, "Move"},
                                         Choice{"CopyToEnglish", {"Kopieren", "en"}, "Copy"},
                                         Choice{"CopyToEnglishAndBack", {"Kopieren", "en", "de"}, "Kopieren"},
                                         Choice{"MoveAfterASwitchBackToGerman", {"en", "Move", "de"}, "Verschieben"},
                                         Choice{"CopyAfterASwitchThereAndBack", {"en", "Copy", "de", "en"}, "Copy"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindow, FullRunInGerman) {
  Fragments folders;
  TestMain w;
  Open(w);
  SetText(MainControl(w, "Memo1"), "left over from before");
  SetFolders(w, folders.Source(), folders.Output());
  Click(MainControl(w, "Button2"));

  EXPECT_EQ(LogLines(w), kGermanRun);
  EXPECT_EQ(Status(w), "Bearbeite Datei 5 von 5");
  EXPECT_EQ(folders.OutputNames(), kAllMoved);
  EXPECT_EQ(folders.SourceNames(), Lines{"C.CHK"});
  EXPECT_EQ(BarOf(MainControl(w, "ProgressBar1")), (Bar{0, 5, 5, true}));
  // D.CHK needed a deep scan: its bar is hidden from then on, and the log
  // has taken its room.
  EXPECT_FALSE(IsWindowVisible(MainControl(w, "ProgressBar2")));
  EXPECT_EQ(Geometry(MainControl(w, "Memo1")).top, S(w.hwnd(), 212));
}

struct AfterSwitch {
  const char* option;  // picked after the switch; null: none
  Lines output;
  Lines source;
};

class CopyAfterSwitch : public MainWindow, public testing::WithParamInterface<AfterSwitch> {};

TEST_P(CopyAfterSwitch, LogsInEnglishAndActsOnThePickedOption) {
  const AfterSwitch& c = GetParam();
  Fragments folders;
  TestMain w;
  Open(w);
  Click(MainControl(w, "SpeedButton2"));
  if (c.option) Click(Option(w, c.option));
  SetFolders(w, folders.Source(), folders.Output());
  Click(MainControl(w, "Button2"));

  EXPECT_EQ(LogLines(w), (Lines{
                             "Working...",
                             "--------------------------",
                             "5 .CHK Files found in dir!",
                             " --> A.CHK identified as .jpg",
                             " --> B.CHK identified as .pdf",
                             " --> D.CHK identified as .avi",
                             " --> Foto_\xC3\xA4.CHK identified as .jpg",
                             "--------------------------",
                             "Statistic",
                             "CHK-Files5",
                             "therefor identified: 4",
                             "Quota: 80,00 %",
                             "--------------------------",
                             "End :)",
                             "I hope, i could help you!",
                         }));
  EXPECT_EQ(Status(w), "Working on file 5 of 5");
  EXPECT_EQ(folders.OutputNames(), c.output);
  EXPECT_EQ(folders.SourceNames(), c.source);
}

const Lines kAllFragments = {"A.CHK", "B.CHK", "C.CHK", "D.CHK", "Foto_\xC3\xA4.CHK"};

INSTANTIATE_TEST_SUITE_P(, CopyAfterSwitch,
                         testing::Values(AfterSwitch{nullptr, kAllMoved, {"C.CHK"}},
                                         AfterSwitch{"Copy", kAllMoved, kAllFragments},
                                         AfterSwitch{"Move", kAllMoved, {"C.CHK"}}),
                         [](const auto& info) {
                           return std::string(info.param.option ? info.param.option : "NothingPicked");
                         });

TEST_F(MainWindow, LanguageSwitchDuringRun) {
  Fragments folders;
  ProbeMain w;
  Open(w);
  SetFolders(w, folders.Source(), folders.Output());
  OnceAfterFile(w, 1, [&] { Click(MainControl(w, "SpeedButton2")); });
  Click(MainControl(w, "Button2"));

  // Lines before the switch stay German, every later one is English; the
  // files go on being moved.
  EXPECT_EQ(LogLines(w), (Lines{
                             "Geht los...",
                             "--------------------------",
                             "5 .CHK Dateien im VZ gefunden!",
                             " --> A.CHK als .jpg identifiziert",
                             " --> B.CHK identified as .pdf",
                             " --> D.CHK identified as .avi",
                             " --> Foto_\xC3\xA4.CHK identified as .jpg",
                             "--------------------------",
                             "Statistic",
                             "CHK-Files5",
                             "therefor identified: 4",
                             "Quota: 80,00 %",
                             "--------------------------",
                             "End :)",
                             "I hope, i could help you!",
                         }));
  EXPECT_EQ(Status(w), "Working on file 5 of 5");
  EXPECT_EQ(folders.OutputNames(), kAllMoved);
  EXPECT_EQ(folders.SourceNames(), Lines{"C.CHK"});
  EXPECT_EQ(Captions(w), kEnglish);
}

// The folders and the option are read once, when Go is pressed: what the
// user changes during the run stays in the window for the next run and sends
// none of this run's files elsewhere.
class EditDuringRun : public MainWindow, public testing::WithParamInterface<const char*> {};

TEST_P(EditDuringRun, PreparesTheNextRun) {
  const std::string edit = GetParam();
  Fragments folders;
  const fs::path elsewhere = folders.Output().parent_path() / L"elsewhere";
  fs::create_directories(elsewhere);
  ProbeMain w;
  Open(w);
  SetFolders(w, folders.Source(), folders.Output());
  RunSettings edited;
  OnceAfterFile(w, 1, [&] {
    HWND field = MainControl(w, edit.starts_with("Output") ? "DirectoryEdit2" : "DirectoryEdit1");
    if (edit.ends_with("Elsewhere"))
      SetText(field, Utf8(elsewhere.wstring()));
    else if (edit.ends_with("Emptied"))
      SetText(field, "");
    else
      Click(Option(w, "Kopieren"));
    edited = w.Settings();
  });
  Click(MainControl(w, "Button2"));

  EXPECT_EQ(LogLines(w), kGermanRun);
  EXPECT_EQ(folders.OutputNames(), kAllMoved);
  EXPECT_EQ(folders.SourceNames(), Lines{"C.CHK"});
  EXPECT_EQ(Fragments::Names(elsewhere), Lines{});
  const RunSettings next = w.Settings();
  EXPECT_EQ(next.source, edited.source);
  EXPECT_EQ(next.output, edited.output);
  EXPECT_EQ(next.mode, edited.mode);
}

INSTANTIATE_TEST_SUITE_P(, EditDuringRun,
                         testing::Values("OutputElsewhere", "OutputEmptied", "SourceElsewhere", "SourceEmptied",
                                         "KopierenPicked"),
                         [](const auto& info) { return std::string(info.param); });

// During a run Go reads Stop, in the language of the moment; afterwards it
// reads Go again.
struct StopCaption {
  const char* name;
  bool english, switch_mid_run;
  Lines during;
  std::string after;
};

void PrintTo(const StopCaption& c, std::ostream* out) { *out << c.name; }

class Button2DuringRun : public MainWindow, public testing::WithParamInterface<StopCaption> {};

TEST_P(Button2DuringRun, ReadsStop) {
  const StopCaption& c = GetParam();
  Fragments folders;
  ProbeMain w;
  Open(w);
  if (c.english) Click(MainControl(w, "SpeedButton2"));
  SetFolders(w, folders.Source(), folders.Output());
  HWND button = MainControl(w, "Button2");
  Lines seen;
  w.during_run = [&] {
    if (seen.empty() || seen.back() != TextOf(button)) seen.push_back(TextOf(button));
    if (c.switch_mid_run && w.Files().done == 2) Click(MainControl(w, "SpeedButton2"));
  };
  Click(button);
  EXPECT_EQ(seen, c.during);
  EXPECT_EQ(TextOf(button), c.after);
  EXPECT_EQ(folders.OutputNames(), kAllMoved);
}

INSTANTIATE_TEST_SUITE_P(, Button2DuringRun,
                         testing::Values(StopCaption{"German", false, false, {"Stopp"}, "Los"},
                                         StopCaption{"English", true, false, {"Stop"}, "Go"},
                                         StopCaption{"SwitchedToEnglishMidRun", false, true, {"Stopp", "Stop"}, "Go"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Pressing the button during a run stops it after its current file, with the
// statistics so far; no second run starts inside it. Then Go works again.
TEST_F(MainWindow, Button2DuringRunStopsTheRun) {
  Fragments folders;
  ProbeMain w;
  Open(w);
  SetFolders(w, folders.Source(), folders.Output());
  OnceAfterFile(w, 1, [&] { Click(MainControl(w, "Button2")); });
  Click(MainControl(w, "Button2"));
  EXPECT_EQ(LogLines(w), kGermanRunStoppedAfterA);
  EXPECT_EQ(folders.OutputNames(), Lines{"A.CHK.jpg"});
  EXPECT_EQ(TextOf(MainControl(w, "Button2")), "Los");

  // Once the run is over, Go works again, and the next run takes the rest.
  w.during_run = nullptr;
  Click(MainControl(w, "Button2"));
  EXPECT_EQ(LogLines(w).at(2), "4 .CHK Dateien im VZ gefunden!");
  EXPECT_EQ(folders.OutputNames(), kAllMoved);
}

// File/Exit or the close box during a run stops the run after its current
// file, as Stop does: the window goes at once, writes the run's closing
// lines, and is destroyed once the run has returned, which ends the program.
class ExitDuringRun : public MainWindow, public testing::WithParamInterface<bool> {};

TEST_P(ExitDuringRun, StopsTheRunThenEndsTheProgram) {
  const bool close_box = GetParam();
  Fragments folders;
  struct Recorder : ProbeMain {
    Lines lines;
    bool window_alive_at_last_line = false;
    void AppendLog(const std::string& line) override {
      lines.push_back(line);
      window_alive_at_last_line = IsWindow(hwnd()) != FALSE;
      ProbeMain::AppendLog(line);
    }
  } w;
  Open(w);
  SetFolders(w, folders.Source(), folders.Output());
  HWND window = w.hwnd();
  bool exited = false, visible_after_exit = true;
  int input_after_exit = 0;
  w.during_run = [&] {
    if (exited) {
      ++input_after_exit;
    } else if (w.Files().done >= 1) {
      if (close_box)
        SendMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
      else
        MenuCommand(window, kBeenden2);
      exited = true;
      visible_after_exit = IsWindowVisible(window) != FALSE;
    }
  };
  // Go pressed from inside the program's loop; the loop returns only once
  // the program has been told to end: a run that ended the program before
  // its closing lines, or a program that kept running, fails here.
  Later([&] { Click(MainControl(w, "Button2")); });
  EXPECT_EQ(MessageLoop(), 0);

  EXPECT_TRUE(exited);
  EXPECT_FALSE(visible_after_exit);
  EXPECT_GT(input_after_exit, 0);
  EXPECT_EQ(w.lines, kGermanRunStoppedAfterA);
  EXPECT_TRUE(w.window_alive_at_last_line);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(folders.OutputNames(), Lines{"A.CHK.jpg"});
  EXPECT_EQ(folders.SourceNames(), (Lines{"B.CHK", "C.CHK", "D.CHK", "Foto_\xC3\xA4.CHK"}));
}

INSTANTIATE_TEST_SUITE_P(, ExitDuringRun, testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "CloseBox" : "FileExit"); });

// A new run does not start under the last run's "file 5 of 5".
TEST_F(MainWindow, StatusLineStartsFreshAtEachRun) {
  Fragments folders;
  ProbeMain w;
  Open(w);
  SetFolders(w, folders.Source(), folders.Output());
  Click(MainControl(w, "Button2"));
  EXPECT_EQ(Status(w), "Bearbeite Datei 5 von 5");
  Lines at_first_turn;
  w.during_run = [&] {
    if (at_first_turn.empty()) at_first_turn.push_back(Status(w));
  };
  Click(MainControl(w, "Button2"));
  EXPECT_EQ(at_first_turn, Lines{""});
  EXPECT_EQ(Status(w), "Bearbeite Datei 1 von 1");
}

TEST_F(MainWindow, AboutWindowDuringRunHoldsTheRun) {
  Fragments folders;
  ProbeMain w;
  Open(w);
  SetFolders(w, folders.Source(), folders.Output());
  bool modal = false, main_disabled = false;
  int files_done_while_open = -1, files_done_after = -1;
  OnceAfterFile(w, 1, [&] {
    // Runs inside the About window's own loop, then closes it.
    Later([&] {
      modal = frmInfo->Modal() && IsWindowVisible(frmInfo->hwnd());
      main_disabled = !IsWindowEnabled(w.hwnd());
      files_done_while_open = w.Files().done;
      Click(InfoControl(*frmInfo, "Button1"));
    });
    MenuCommand(w.hwnd(), kInfo2);
    files_done_after = w.Files().done;  // nothing of the run happened meanwhile
  });
  Click(MainControl(w, "Button2"));
  EXPECT_TRUE(modal);
  EXPECT_TRUE(main_disabled);
  EXPECT_EQ(files_done_while_open, 1);
  EXPECT_EQ(files_done_after, 1);
  EXPECT_FALSE(IsWindowVisible(frmInfo->hwnd()));
  EXPECT_TRUE(IsWindowEnabled(w.hwnd()));
  EXPECT_EQ(LogLines(w), kGermanRun);
}

TEST_F(MainWindow, FlagPressAndAboutDuringALongDeepScan) {
  // A compound document with the "Microsoft Excel" banner (.xls) at five
  // eighths and "Microsoft Word" (.doc, lower index) near the end: the
  // earlier chunk decides, so a scan that skipped or restarted part of the
  // file would not answer .xls.
  Fragments folders;
  const std::size_t size = std::size_t{12} << 20;
  std::string big(size, '\0');
  big.replace(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
  big.replace(size / 8 * 5, 15, "Microsoft Excel");
  big.replace(size - 4096, 14, "Microsoft Word");
  Fragments::Write(folders.Source() / L"BIG.CHK", big);
  big.clear();

  struct ScanProbe : ProbeMain {
    ScanProgress scan;
    void ShowScan(const ScanProgress& progress) override {
      scan = progress;
      ProbeMain::ShowScan(progress);
    }
  } w;
  Open(w);
  SetFolders(w, folders.Source(), folders.Output());
  bool scheduled = false, switched_mid_scan = false, about_mid_scan = false, bar_shown = false;
  w.during_run = [&] {
    const bool mid_scan = w.scan.active && w.scan.read > 0 && w.scan.read < w.scan.size;
    if (scheduled) {
      if (mid_scan && orvik::Language == 1) switched_mid_scan = true;
      return;
    }
    if (!mid_scan || w.scan.read > w.scan.size / 4) return;
    scheduled = true;
    // Both are handled when the scan next lets the window take input, which
    // is the very next time: the window takes input at most every 5 ms.
    PostMessageW(MainControl(w, "SpeedButton2"), BM_CLICK, 0, 0);
    Later([&] {
      Later([&] {
        about_mid_scan = w.scan.active && frmInfo->Modal();
        bar_shown = IsWindowVisible(MainControl(w, "ProgressBar2")) != FALSE;
        Click(InfoControl(*frmInfo, "Button1"));
      });
      MenuCommand(w.hwnd(), kInfo2);
    });
    Sleep(6);
  };
  Click(MainControl(w, "Button2"));

  EXPECT_TRUE(scheduled);
  EXPECT_TRUE(switched_mid_scan);
  EXPECT_TRUE(about_mid_scan);
  EXPECT_TRUE(bar_shown);
  // The switch came during BIG.CHK's scan: its line and every later one are
  // English, and every identified fragment was moved as before it.
  EXPECT_EQ(LogLines(w), (Lines{
                             "Geht los...",
                             "--------------------------",
                             "6 .CHK Dateien im VZ gefunden!",
                             " --> A.CHK als .jpg identifiziert",
                             " --> B.CHK als .pdf identifiziert",
                             " --> BIG.CHK identified as .xls",
                             " --> D.CHK identified as .avi",
                             " --> Foto_\xC3\xA4.CHK identified as .jpg",
                             "--------------------------",
                             "Statistic",
                             "CHK-Files6",
                             "therefor identified: 5",
                             "Quota: 83,33 %",
                             "--------------------------",
                             "End :)",
                             "I hope, i could help you!",
                         }));
  EXPECT_EQ(folders.OutputNames(),
            (Lines{"A.CHK.jpg", "B.CHK.pdf", "BIG.CHK.xls", "D.CHK.avi", "Foto_\xC3\xA4.CHK.jpg"}));
  EXPECT_FALSE(w.scan.active);
  EXPECT_FALSE(IsWindowVisible(MainControl(w, "ProgressBar2")));
}

TEST_F(MainWindow, FieldsAsTheRunReadsThem) {
  // A field holding only blanks counts as empty, and its refusal goes under
  // the old log.
  TestMain w;
  Open(w);
  w.AppendLog("earlier");
  SetText(MainControl(w, "DirectoryEdit1"), "   ");
  SetText(MainControl(w, "DirectoryEdit2"), "C:\\out");
  Click(MainControl(w, "Button2"));
  EXPECT_EQ(LogLines(w), (Lines{"earlier", "Bitte gib das Verzeichnis der CHK-Dateien an !!!"}));
  SetText(MainControl(w, "DirectoryEdit1"), "C:\\s\xC3\xB6mewhere");
  SetText(MainControl(w, "DirectoryEdit2"), "");
  Click(MainControl(w, "Button2"));
  EXPECT_EQ(LogLines(w).back(), "Bitte gib das Ausgabeverzeichnis an !!!");
  SetText(MainControl(w, "DirectoryEdit2"), " C:\\out ");
  const orvik::RunSettings settings = w.Settings();
  EXPECT_EQ(settings.source, "C:\\s\xC3\xB6mewhere");
  EXPECT_EQ(settings.output, " C:\\out ");  // untrimmed, as the field holds it
  EXPECT_EQ(settings.mode, orvik::Mode::Move);
  // A folder name with an unpaired surrogate (Windows allows them) reaches
  // the run as the file services spell it, so it lists and opens again.
  SetWindowTextW(MainControl(w, "DirectoryEdit1"), L"C:\\a\xD800" L"b");
  EXPECT_EQ(w.Settings().source, "C:\\a\xED\xA0\x80" "b");
}

TEST_F(MainWindow, FolderButtonsOpenThePickerAtTheFieldsFolder) {
  Fragments folders;
  TestMain w;
  Open(w);
  std::vector<std::wstring> starts;
  std::wstring answer;
  const FolderPicker before = SetFolderPicker([&](HWND owner, const std::wstring&, const std::wstring& start,
                                                  std::wstring& chosen) {
    EXPECT_EQ(owner, w.hwnd());
    starts.push_back(start);
    if (answer.empty()) return false;  // cancelled
    chosen = answer;
    return true;
  });
  HWND field = MainControl(w, "DirectoryEdit1");
  HWND button = FindDescendant(field, kFieldButton);
  ASSERT_NE(button, nullptr);

  SetText(field, Utf8(folders.Source().wstring()));
  Click(button);  // cancelled: the text stays
  EXPECT_EQ(TextOf(field), Utf8(folders.Source().wstring()));
  answer = folders.Output().wstring();
  Click(button);
  EXPECT_EQ(TextOf(field), Utf8(folders.Output().wstring()));
  SetText(field, "C:\\no such folder");
  Click(button);  // a folder that does not exist: the picker starts where it likes
  // The folder typed as Windows users type it starts the picker there too,
  // in the plain form the shell reads.
  const std::wstring source = folders.Source().wstring();
  std::wstring slashed = source;
  std::replace(slashed.begin(), slashed.end(), L'\\', L'/');
  for (const std::wstring& typed : {L"\\\\?\\" + source, source + L".", slashed}) {
    SetText(field, Utf8(typed));
    Click(button);
  }
  SetFolderPicker(before);

  EXPECT_EQ(starts, (std::vector<std::wstring>{source, source, L"", source, source, source}));
}

// The window opens within its screen's work area, centred where it fits,
// smaller where it does not, never with its caption or menu off the top.
struct Oversize {
  const char* name;
  int cx, cy;  // more than the work area; 0: as laid out
};

void PrintTo(const Oversize& o, std::ostream* out) { *out << o.name; }

class OpensInsideTheScreen : public MainWindow, public testing::WithParamInterface<Oversize> {};

TEST_P(OpensInsideTheScreen, WhateverItsSize) {
  const Oversize& more = GetParam();
  TestMain w;
  ASSERT_TRUE(w.Create());
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(w.hwnd(), MONITOR_DEFAULTTOPRIMARY), &monitor);
  const RECT work = monitor.rcWork;
  RECT frame;
  GetWindowRect(w.hwnd(), &frame);
  const int width = more.cx ? work.right - work.left + more.cx : frame.right - frame.left;
  const int height = more.cy ? work.bottom - work.top + more.cy : frame.bottom - frame.top;
  SetWindowPos(w.hwnd(), nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  GetWindowRect(w.hwnd(), &frame);
  const bool fits = frame.right - frame.left <= work.right - work.left && frame.bottom - frame.top <= work.bottom - work.top;
  const SIZE laid_out{frame.right - frame.left, frame.bottom - frame.top};
  w.Show();

  GetWindowRect(w.hwnd(), &frame);
  RECT inside;
  EXPECT_TRUE(IntersectRect(&inside, &frame, &work) && EqualRect(&inside, &frame))
      << frame.left << "," << frame.top << " to " << frame.right << "," << frame.bottom << " in " << work.left << ","
      << work.top << " to " << work.right << "," << work.bottom;
  if (fits) {
    EXPECT_EQ(frame.right - frame.left, laid_out.cx);
    EXPECT_EQ(frame.bottom - frame.top, laid_out.cy);
    EXPECT_LE(std::abs((frame.left + frame.right) - (work.left + work.right)), 2);
    EXPECT_LE(std::abs((frame.top + frame.bottom) - (work.top + work.bottom)), 2);
  }
}

INSTANTIATE_TEST_SUITE_P(, OpensInsideTheScreen,
                         testing::Values(Oversize{"AsLaidOut", 0, 0}, Oversize{"Taller", 0, 100},
                                         Oversize{"LargerBothWays", 300, 300}),
                         [](const auto& info) { return std::string(info.param.name); });

// Made as small as it goes, the window still shows the whole panel, both
// bars, the status line and a few lines of the log.
TEST_F(MainWindow, SmallestWindowKeepsThePanelWhole) {
  TestMain w;
  Open(w);
  HWND h = w.hwnd();
  SetWindowPos(h, nullptr, 0, 0, 1, 1, SWP_NOMOVE | SWP_NOZORDER);
  RECT client;
  GetClientRect(h, &client);
  EXPECT_EQ(client.right, S(h, 536));
  const RECT panel = Geometry(MainControl(w, "Panel1"));
  EXPECT_EQ(panel.right, S(h, 536));
  EXPECT_EQ(panel.bottom, S(h, 192));
  for (const char* name : {"lblOrdnerCHKDateien", "lblAusgabeCHKDateien", "DirectoryEdit1", "DirectoryEdit2",
                           "RadioGroup1", "Button2", "SpeedButton1", "SpeedButton2"}) {
    const RECT control = Geometry(MainControl(w, name));
    EXPECT_TRUE(control.right <= panel.right && control.bottom <= panel.bottom) << name;
  }
  HWND memo = MainControl(w, "Memo1");
  TEXTMETRICW metrics{};
  HDC dc = GetDC(memo);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(memo, WM_GETFONT, 0, 0)));
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(memo, dc);
  RECT log;
  GetClientRect(memo, &log);
  EXPECT_GE(log.bottom, 3 * metrics.tmHeight);
  EXPECT_EQ(Geometry(MainControl(w, "StatusBar1")).bottom, client.bottom);
}

// Enter presses Go from the button, the folder fields, the options and the
// log (Go is the window's default button); a held key's repeats do not
// press it again.
class EnterPressesGo : public MainWindow, public testing::WithParamInterface<const char*> {};

TEST_P(EnterPressesGo, FromWhereTheFocusIs) {
  const std::string focus = GetParam();
  TestMain w;
  Open(w);
  HWND target = focus == "Verschieben"      ? Option(w, focus)
                : focus.starts_with("Direc") ? FindDescendant(MainControl(w, focus), kFieldEdit)
                                             : MainControl(w, focus);
  SetFocus(target);
  ASSERT_EQ(GetFocus(), target);
  // What the program's loop does with the key.
  const auto press = [&](LPARAM repeat) {
    MSG key{target, WM_KEYDOWN, VK_RETURN, 0x001C0001 | repeat, 0, {}};
    if (!PreTranslate(key)) {
      TranslateMessage(&key);
      DispatchMessageW(&key);
    }
  };
  press(LPARAM{1} << 30);
  EXPECT_EQ(LogLines(w), Lines{});
  // With both fields empty, Go only asks for the source folder.
  press(0);
  EXPECT_EQ(LogLines(w), Lines{"Bitte gib das Verzeichnis der CHK-Dateien an !!!"});
}

INSTANTIATE_TEST_SUITE_P(, EnterPressesGo,
                         testing::Values("Button2", "DirectoryEdit1", "DirectoryEdit2", "Verschieben", "Memo1"),
                         [](const auto& info) { return std::string(info.param); });

TEST_F(MainWindow, Layout) {
  TestMain w;
  Open(w);
  HWND h = w.hwnd();
  RECT client;
  GetClientRect(h, &client);
  EXPECT_EQ(client.right, S(h, 536));
  EXPECT_EQ(client.bottom, S(h, 508));
  const struct {
    const char* name;
    RECT rect;
  } kPlaces[] = {
      {"Panel1", {0, 0, 536, 192}},
      {"ProgressBar1", {0, 192, 536, 212}},
      {"ProgressBar2", {0, 212, 536, 232}},
      {"DirectoryEdit1", {192, 41, 192 + 307, 41 + 21}},
      {"DirectoryEdit2", {192, 72, 192 + 307, 72 + 21}},
      {"RadioGroup1", {184, 104, 184 + 335, 104 + 40}},
      {"Button2", {440, 152, 440 + 75, 152 + 25}},
      {"SpeedButton1", {448, 0, 448 + 32, 22}},
      {"SpeedButton2", {488, 0, 488 + 31, 22}},
  };
  for (const auto& place : kPlaces) {
    const RECT got = Geometry(MainControl(w, place.name)), want = S(h, place.rect);
    EXPECT_TRUE(EqualRect(&got, &want)) << place.name << " at " << got.left << "," << got.top << " to "
                                        << got.right << "," << got.bottom;
  }
  // The log fills the rest down to the status bar, which takes the bottom.
  const RECT memo = Geometry(MainControl(w, "Memo1")), status = Geometry(MainControl(w, "StatusBar1"));
  EXPECT_EQ(memo.top, S(h, 232));
  EXPECT_EQ(memo.bottom, status.top);
  EXPECT_EQ(status.bottom, client.bottom);
  EXPECT_EQ(status.bottom - status.top, S(h, 23));
  EXPECT_EQ(memo.right, client.right);
  // Labels keep their corner and fit their text without running under the
  // folder fields.
  for (const char* name : {"lblOrdnerCHKDateien", "lblAusgabeCHKDateien"}) {
    const RECT label = Geometry(MainControl(w, name));
    EXPECT_EQ(label.left, S(h, 16)) << name;
    EXPECT_LT(label.right, S(h, 192)) << name;
    EXPECT_GT(label.bottom - label.top, 0) << name;
  }
  EXPECT_EQ(Geometry(MainControl(w, "lblOrdnerCHKDateien")).top, S(h, 48));
  EXPECT_EQ(Geometry(MainControl(w, "lblAusgabeCHKDateien")).top, S(h, 79));
  // Both options side by side inside the group.
  const RECT copy = Geometry(Option(w, "Kopieren")), move = Geometry(Option(w, "Verschieben"));
  EXPECT_EQ(copy.top, move.top);
  EXPECT_LE(copy.right, move.left);
}

TEST_F(MainWindow, ResizingGrowsOnlyTheLog) {
  TestMain w;
  Open(w);
  std::vector<RECT> inside;
  const char* kInside[] = {"lblOrdnerCHKDateien", "lblAusgabeCHKDateien", "DirectoryEdit1", "DirectoryEdit2",
                           "RadioGroup1",         "Button2",              "SpeedButton1",   "SpeedButton2"};
  for (const char* name : kInside) inside.push_back(Geometry(MainControl(w, name)));
  const RECT memo_before = Geometry(MainControl(w, "Memo1"));
  RECT frame;
  GetWindowRect(w.hwnd(), &frame);
  SetWindowPos(w.hwnd(), nullptr, 0, 0, frame.right - frame.left + 200, frame.bottom - frame.top + 150,
               SWP_NOMOVE | SWP_NOZORDER);

  const RECT memo = Geometry(MainControl(w, "Memo1"));
  EXPECT_EQ(memo.left, memo_before.left);
  EXPECT_EQ(memo.top, memo_before.top);
  EXPECT_EQ(memo.right, memo_before.right + 200);
  EXPECT_EQ(memo.bottom, memo_before.bottom + 150);
  const int width = S(w.hwnd(), 536) + 200;
  for (const char* name : {"Panel1", "ProgressBar1", "ProgressBar2"})
    EXPECT_EQ(Geometry(MainControl(w, name)).right, width) << name;
  EXPECT_EQ(Geometry(MainControl(w, "Panel1")).bottom, S(w.hwnd(), 192));
  for (std::size_t i = 0; i < inside.size(); ++i) {
    const RECT now = Geometry(MainControl(w, kInside[i]));
    EXPECT_TRUE(EqualRect(&now, &inside[i])) << kInside[i];
  }
}

// The status bar, size grip and all, follows every change of the window's
// size: maximised, restored, and sized by hand.
TEST_F(MainWindow, StatusBarFollowsTheWindowsSize) {
  TestMain w;
  Open(w);
  HWND h = w.hwnd();
  const struct {
    const char* what;
    std::function<void()> act;
  } kSteps[] = {
      {"maximised", [h] { ShowWindow(h, SW_MAXIMIZE); }},
      {"restored", [h] { ShowWindow(h, SW_RESTORE); }},
      {"maximised again", [h] { ShowWindow(h, SW_MAXIMIZE); }},
      {"restored again", [h] { ShowWindow(h, SW_RESTORE); }},
      {"wider", [h] {
         RECT frame;
         GetWindowRect(h, &frame);
         SetWindowPos(h, nullptr, 0, 0, frame.right - frame.left + 120, frame.bottom - frame.top + 80,
                      SWP_NOMOVE | SWP_NOZORDER);
       }},
  };
  RECT first;
  GetClientRect(h, &first);
  for (const auto& step : kSteps) {
    // Drawn up to date first, so that each step shows what it invalidates.
    RedrawWindow(h, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    step.act();
    RECT client;
    GetClientRect(h, &client);
    const RECT status = Geometry(MainControl(w, "StatusBar1"));
    EXPECT_EQ(status.left, 0) << step.what;
    EXPECT_EQ(status.right, client.right) << step.what;
    EXPECT_EQ(status.bottom, client.bottom) << step.what;
    // All of it is to be drawn anew, not only the part that was uncovered:
    // else the size grip stays where the bar's old right end was.
    HWND bar = MainControl(w, "StatusBar1");
    RECT bar_client;
    GetClientRect(bar, &bar_client);
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    GetUpdateRgn(bar, region, FALSE);
    HRGN whole = CreateRectRgnIndirect(&bar_client);
    EXPECT_TRUE(EqualRgn(region, whole)) << step.what;
    DeleteObject(whole);
    DeleteObject(region);
    if (std::string_view(step.what).starts_with("maximised")) {
      EXPECT_GT(client.right, first.right) << step.what;
    }
  }
}

TEST_F(MainWindow, FocusOrder) {
  TestMain w;
  Open(w);
  HWND move = Option(w, "Verschieben");
  SetFocus(move);
  ASSERT_EQ(GetFocus(), move);
  const HWND expected[] = {
      MainControl(w, "Button2"),
      FindDescendant(MainControl(w, "DirectoryEdit1"), kFieldEdit),
      FindDescendant(MainControl(w, "DirectoryEdit2"), kFieldEdit),
      MainControl(w, "Memo1"),
  };
  for (HWND next : expected) {
    // What the program's loop does with a Tab key.
    MSG tab{GetFocus(), WM_KEYDOWN, VK_TAB, 0, 0, {}};
    EXPECT_TRUE(PreTranslate(tab));
    EXPECT_EQ(GetFocus(), next);
  }
  // And back into the options from Go: Shift+Tab reaches the group's
  // selected option.
  EXPECT_EQ(GetNextDlgTabItem(w.hwnd(), MainControl(w, "Button2"), TRUE), move);
}

TEST_F(MainWindow, LogFollowsItsNewestLine) {
  TestMain w;
  Open(w);
  HWND memo = MainControl(w, "Memo1");
  const auto at_end = [&] {
    SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(memo, SB_VERT, &info);
    return info.nMax > 0 && info.nPos + static_cast<int>(info.nPage) > info.nMax;
  };
  for (int i = 0; i < 200; ++i) w.AppendLog("line " + std::to_string(i));
  EXPECT_TRUE(at_end());
  EXPECT_EQ(LogLines(w).size(), 200u);
  // Also when the user has scrolled away meanwhile, and a selection stays.
  SendMessageW(memo, WM_VSCROLL, SB_TOP, 0);
  SendMessageW(memo, EM_SETSEL, 0, 4);
  w.AppendLog("newest");
  EXPECT_TRUE(at_end());
  DWORD start = 0, end = 0;
  SendMessageW(memo, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 4u);
  EXPECT_EQ(LogLines(w).back(), "newest");
  w.ClearLog();
  EXPECT_EQ(LogLines(w), Lines{});
}

TEST_F(MainWindow, ProgressBarsShowWhatTheRunReports) {
  TestMain w;
  Open(w);
  HWND files = MainControl(w, "ProgressBar1");
  w.ShowFiles({3, 3});
  EXPECT_EQ(BarOf(files), (Bar{0, 3, 3, true}));
  w.ShowFiles({2, 5});
  EXPECT_EQ(BarOf(files).position, 2);
  // An empty range (a run's first step, an empty folder) is an empty bar.
  w.ShowFiles({0, 0});
  EXPECT_NE(BarOf(files).high, 0);
  EXPECT_EQ(BarOf(files).position, 0);

  HWND scan = MainControl(w, "ProgressBar2");
  const int memo_top = Geometry(MainControl(w, "Memo1")).top;
  w.ShowScan({true, 1200, 1000});
  EXPECT_EQ(BarOf(scan), (Bar{0, 1000, 1000, true}));
  // Beyond the bar's int range the figures are scaled, the fraction kept.
  const std::int64_t big = std::int64_t{10} << 30;
  w.ShowScan({true, big / 4, big});
  EXPECT_GT(BarOf(scan).high, 0);
  EXPECT_EQ(BarOf(scan).position, BarOf(scan).high / 4);
  // Hidden, the log grows by the bar's height; shown, it gives it back.
  w.ShowScan({false, big, big});
  EXPECT_FALSE(IsWindowVisible(scan));
  EXPECT_EQ(Geometry(MainControl(w, "Memo1")).top, memo_top - S(w.hwnd(), 20));
  w.ShowScan({true, 0, 10});
  EXPECT_TRUE(IsWindowVisible(scan));
  EXPECT_EQ(Geometry(MainControl(w, "Memo1")).top, memo_top);
}

TEST_F(MainWindow, StatusLineShowsWhatTheRunSays) {
  TestMain w;
  Open(w);
  w.ShowStatus("Bearbeite Datei 1 von 2");
  EXPECT_EQ(Status(w), "Bearbeite Datei 1 von 2");
  // Passing over the menu leaves it alone.
  SendMessageW(w.hwnd(), WM_MENUSELECT, MAKEWPARAM(kBeenden2, MF_HILITE), reinterpret_cast<LPARAM>(GetMenu(w.hwnd())));
  SendMessageW(w.hwnd(), WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
  EXPECT_EQ(Status(w), "Bearbeite Datei 1 von 2");
}

// The tables below name their rows: GoogleTest prints each row, and names
// its test, by the row's name.
template <typename Row>
  requires requires(const Row& row) { row.name; }
void PrintTo(const Row& row, std::ostream* out) {
  *out << row.name;
}
// Each row gets a main window of its own, open on the screen.
template <typename Row>
class Table : public MainWindow, public testing::WithParamInterface<Row> {
 protected:
  void SetUp() override {
    MainWindow::SetUp();
    Open(w);
  }
  TestMain w;
};
const auto kRowName = [](const auto& info) { return std::string(info.param.name); };

// Tab and Shift+Tab leave the read-only log as they leave any other control,
// and so do Ctrl+Tab and Ctrl+Shift+Tab; the log stays as it was.
struct LogKey {
  const char* name;
  std::vector<BYTE> held;
  const char* next;
};

class TabLeavesTheLog : public Table<LogKey> {};

TEST_P(TabLeavesTheLog, ToTheNextControl) {
  const LogKey& k = GetParam();
  for (int i = 0; i < 5; ++i) w.AppendLog("line " + std::to_string(i));
  HWND memo = MainControl(w, "Memo1");
  SetFocus(memo);
  ASSERT_EQ(GetFocus(), memo);
  PressKey(memo, VK_TAB, k.held);
  const std::string next = k.next;
  EXPECT_EQ(GetFocus(), next == "Verschieben" ? Option(w, next) : FindDescendant(MainControl(w, next), kFieldEdit));
  EXPECT_EQ(LogLines(w).size(), 5u);
}

INSTANTIATE_TEST_SUITE_P(, TabLeavesTheLog,
                         testing::Values(LogKey{"Tab", {}, "Verschieben"},
                                         LogKey{"ShiftTab", {VK_SHIFT}, "DirectoryEdit2"},
                                         LogKey{"CtrlTab", {VK_CONTROL}, "Verschieben"},
                                         LogKey{"CtrlShiftTab", {VK_CONTROL, VK_SHIFT}, "DirectoryEdit2"}),
                         kRowName);

// The copy/move group stays one stop of the Tab chain, on the chosen option,
// however the flags have rebuilt its options.
class OptionsReachableByTab : public Table<Choice> {};

TEST_P(OptionsReachableByTab, OnTheChosenOne) {
  const Choice& c = GetParam();
  for (const std::string& click : c.clicks) {
    if (click == "de" || click == "en")
      Click(MainControl(w, click == "de" ? "SpeedButton1" : "SpeedButton2"));
    else
      Click(Option(w, click));
  }
  HWND stop = Option(w, c.checked);
  HWND go = MainControl(w, "Button2");
  SetFocus(go);
  PressKey(go, VK_TAB, {VK_SHIFT});
  EXPECT_EQ(GetFocus(), stop);
  PressKey(stop, VK_TAB);
  EXPECT_EQ(GetFocus(), go);
  // From the log, Tab goes round to the group.
  HWND memo = MainControl(w, "Memo1");
  SetFocus(memo);
  PressKey(memo, VK_TAB);
  EXPECT_EQ(GetFocus(), stop);
}

INSTANTIATE_TEST_SUITE_P(, OptionsReachableByTab,
                         testing::Values(Choice{"English", {"en"}, "Move"},
                                         Choice{"EnglishAndBack", {"en", "de"}, "Verschieben"},
                                         Choice{"CopyThenEnglish", {"Kopieren", "en"}, "Copy"},
                                         Choice{"EnglishCopyGerman", {"en", "Copy", "de"}, "Kopieren"},
                                         Choice{"EnglishTwice", {"en", "en"}, "Move"}),
                         kRowName);

// The group keeps exactly one Tab stop, on the selected option or, with none
// selected, on the first, whatever changed its items or its selection.
TEST_F(MainWindow, RadioGroupKeepsOneTabStop) {
  TestMain w;
  Open(w);
  RadioGroup group;
  ASSERT_TRUE(group.Create(MainControl(w, "Panel1"), 999, 2));
  SetWindowPos(group.hwnd(), HWND_TOP, 0, 0, 300, 40, 0);  // big enough to be clicked
  const auto stops = [&] {
    std::vector<int> stops;
    for (int i = 0; HWND item = group.Item(i); ++i)
      if (GetWindowLongW(item, GWL_STYLE) & WS_TABSTOP) stops.push_back(i);
    return stops;
  };
  group.SetItems({L"Kopieren", L"Verschieben"});
  EXPECT_EQ(stops(), std::vector<int>{0});
  group.SetItemIndex(1);
  EXPECT_EQ(stops(), std::vector<int>{1});
  group.SetItems({L"Copy", L"Move"});  // the same buttons, relabelled: none selected
  EXPECT_EQ(stops(), std::vector<int>{0});
  group.SetItemIndex(1);
  Click(group.Item(0));
  EXPECT_EQ(stops(), std::vector<int>{0});
  group.SetItemIndex(-1);
  EXPECT_EQ(stops(), std::vector<int>{0});
}

// Each folder field's picker is titled with the field's label, in the
// window's language.
struct PickerTitle {
  const char* name;
  const char* field;
  bool english;
  const char* title;
};

class FolderPickerTitle : public Table<PickerTitle> {};

TEST_P(FolderPickerTitle, IsTheFieldsLabel) {
  const PickerTitle& p = GetParam();
  if (p.english) Click(MainControl(w, "SpeedButton2"));
  std::wstring seen;
  const FolderPicker before = SetFolderPicker([&](HWND, const std::wstring& title, const std::wstring&, std::wstring&) {
    seen = title;
    return false;
  });
  Click(FindDescendant(MainControl(w, p.field), kFieldButton));
  SetFolderPicker(before);
  EXPECT_EQ(Utf8(seen), p.title);
}

INSTANTIATE_TEST_SUITE_P(
    , FolderPickerTitle,
    testing::Values(PickerTitle{"SourceGerman", "DirectoryEdit1", false, "Wo liegen die CHK Dateien"},
                    PickerTitle{"OutputGerman", "DirectoryEdit2", false, "Wohin sollen die Ausgabedateien"},
                    PickerTitle{"SourceEnglish", "DirectoryEdit1", true, "Directory of CHK-Files"},
                    PickerTitle{"OutputEnglish", "DirectoryEdit2", true, "Output Directory"}),
    kRowName);

// What a folder field takes from Explorer's drop (WM_DROPFILES): a folder,
// or the folder of dropped files. Whatever names no one existing folder
// changes nothing.
struct Drop {
  const char* name;
  const char* field;
  std::vector<std::wstring> items;  // below the fragments' folders' parent
  std::wstring taken;               // below it too; empty: nothing taken
};

class DropOnAFolderField : public Table<Drop> {};

TEST_P(DropOnAFolderField, TakesOneFolder) {
  const Drop& d = GetParam();
  Fragments folders;
  const fs::path root = folders.Source().parent_path();
  HWND field = MainControl(w, d.field);
  // Windows hands a drop to the first window up from the pointer that
  // accepts files: the field, whether over its text or its button.
  EXPECT_TRUE(GetWindowLongW(field, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
  for (int inside : {kFieldEdit, kFieldButton})
    EXPECT_FALSE(GetWindowLongW(FindDescendant(field, inside), GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
  SetText(field, "before");
  std::vector<fs::path> items;
  for (const std::wstring& item : d.items) items.push_back(root / item);
  DropFiles(field, items);
  EXPECT_EQ(TextOf(field), d.taken.empty() ? "before" : Utf8((root / d.taken).wstring()));
}

INSTANTIATE_TEST_SUITE_P(
    , DropOnAFolderField,
    testing::Values(Drop{"Folder", "DirectoryEdit1", {L"Quelle \u00e4"}, L"Quelle \u00e4"},
                    Drop{"OutputFolder", "DirectoryEdit2", {L"Ziel \u00f6"}, L"Ziel \u00f6"},
                    Drop{"AFragmentItsFolder", "DirectoryEdit1", {L"Quelle \u00e4\\A.CHK"}, L"Quelle \u00e4"},
                    Drop{"FragmentsTheirFolder", "DirectoryEdit1",
                         {L"Quelle \u00e4\\A.CHK", L"Quelle \u00e4\\Foto_\u00e4.CHK"}, L"Quelle \u00e4"},
                    Drop{"TwoFolders", "DirectoryEdit1", {L"Quelle \u00e4", L"Ziel \u00f6"}, L""},
                    Drop{"Gone", "DirectoryEdit2", {L"Quelle \u00e4\\gone"}, L""}),
    kRowName);

// Started with an argument, the window opens with the source field filled;
// the output field stays empty.
struct Start {
  const char* name;
  std::wstring argument;  // "@" stands for the fragments' folders' parent
  std::wstring source;
};

// Its own window, given the argument before it is shown, as at start-up.
class StartsWithTheFolderGiven : public MainWindow, public testing::WithParamInterface<Start> {};

TEST_P(StartsWithTheFolderGiven, InTheSourceField) {
  const Start& c = GetParam();
  Fragments folders;
  const std::wstring root = folders.Source().parent_path().wstring();
  const auto expand = [&](std::wstring text) {
    if (const auto at = text.find(L'@'); at != std::wstring::npos) text.replace(at, 1, root);
    return text;
  };
  const fs::path before = fs::current_path();
  fs::current_path(root);
  TestMain w;
  ASSERT_TRUE(w.Create());
  w.OpenWith(expand(c.argument));
  fs::current_path(before);
  w.Show();
  EXPECT_EQ(TextOf(MainControl(w, "DirectoryEdit1")), Utf8(expand(c.source)));
  EXPECT_EQ(TextOf(MainControl(w, "DirectoryEdit2")), "");
}

INSTANTIATE_TEST_SUITE_P(
    , StartsWithTheFolderGiven,
    testing::Values(Start{"Folder", L"@\\Quelle \u00e4", L"@\\Quelle \u00e4"},
                    Start{"FolderWithAClosingBackslash", L"@\\Quelle \u00e4\\", L"@\\Quelle \u00e4"},
                    Start{"AFragmentItsFolder", L"@\\Quelle \u00e4\\Foto_\u00e4.CHK", L"@\\Quelle \u00e4"},
                    Start{"Relative", L"Quelle \u00e4", L"@\\Quelle \u00e4"},
                    Start{"NotThereAsGiven", L"C:\\no such\\FOUND.000", L"C:\\no such\\FOUND.000"},
                    Start{"Empty", L"", L""}),
    kRowName);

// The buttons that show only a picture have a tooltip, and the same name
// for screen readers (MSAA); the flags name their language in it, the
// folder buttons follow the window's language.
class PictureButtonsHaveNames : public MainWindow, public testing::WithParamInterface<bool> {};

TEST_P(PictureButtonsHaveNames, FromTheTextTable) {
  const bool english = GetParam();
  TestMain w;
  Open(w);
  if (english) Click(MainControl(w, "SpeedButton2"));
  const std::string folder = english ? "Choose folder\xE2\x80\xA6" : "Ordner w\xC3\xA4hlen\xE2\x80\xA6";
  const std::pair<HWND, std::string> kNames[] = {
      {MainControl(w, "SpeedButton1"), "Deutsch"},
      {MainControl(w, "SpeedButton2"), "English"},
      {FindDescendant(MainControl(w, "DirectoryEdit1"), kFieldButton), folder},
      {FindDescendant(MainControl(w, "DirectoryEdit2"), kFieldButton), folder},
  };
  for (const auto& [button, name] : kNames) {
    EXPECT_EQ(TooltipOf(button), name);
    EXPECT_EQ(AccessibleName(button), name);
  }
}

INSTANTIATE_TEST_SUITE_P(, PictureButtonsHaveNames, testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "English" : "German"); });

bool MoreTypesChecked(const TfrmMain& w) {
  return GetMenuState(GetMenu(w.hwnd()), kWeitereDateitypenerkennen1, MF_BYCOMMAND) & MF_CHECKED;
}

// Options/Recognise more file types: between File and ?, off at first; on,
// libmagic names what the rules leave unnamed (C.CHK, plain text), marked as
// a second opinion. The option as it was when Go was pressed holds for the
// whole run.
TEST_F(MainWindow, MoreFileTypes) {
  ASSERT_TRUE(orvik::SecondOpinionAvailable());
  Fragments folders;
  ProbeMain w;
  Open(w);
  EXPECT_EQ(GetMenuItemCount(GetMenu(w.hwnd())), 3);
  EXPECT_EQ(MenuText(w, 1, true), "Optionen");
  EXPECT_FALSE(MoreTypesChecked(w));
  EXPECT_FALSE(GetMenuState(GetMenu(w.hwnd()), kWeitereDateitypenerkennen1, MF_BYCOMMAND) & MF_GRAYED);

  // Turned on during a run: that run goes on without it.
  SetFolders(w, folders.Source(), folders.Output());
  OnceAfterFile(w, 1, [&] { MenuCommand(w.hwnd(), kWeitereDateitypenerkennen1); });
  Click(MainControl(w, "Button2"));
  EXPECT_EQ(LogLines(w), kGermanRun);
  EXPECT_TRUE(MoreTypesChecked(w));

  // The next run asks libmagic about C.CHK, left in the source folder.
  w.during_run = nullptr;
  Click(MainControl(w, "Button2"));
  const Lines log = LogLines(w);
  ASSERT_GE(log.size(), 9u);
  EXPECT_EQ(Lines(log.begin() + 2, log.begin() + 4),
            (Lines{"1 .CHK Dateien im VZ gefunden!", " --> C.CHK als .txt identifiziert (zweite Meinung)"}));
  EXPECT_EQ(Lines(log.begin() + 5, log.begin() + 9),
            (Lines{"Statistik", "CHK-Dateien: 1", "davon identifiziert: 1", "Quote: 100,00 %"}));
  const Lines output = folders.OutputNames();
  EXPECT_NE(std::find(output.begin(), output.end(), "C.CHK.txt"), output.end());
  EXPECT_EQ(folders.SourceNames(), Lines{});

  MenuCommand(w.hwnd(), kWeitereDateitypenerkennen1);
  EXPECT_FALSE(MoreTypesChecked(w));
  EXPECT_FALSE(w.MoreFileTypes());
}

// The option outlives the window, as a DWORD under HKEY_CURRENT_USER (a key
// of the test's own here; the program's is Software\Orvik).
TEST_F(MainWindow, MoreFileTypesIsRemembered) {
  const std::wstring key = std::wstring(kRegistryKey) + L"\\Test " + std::to_wstring(GetCurrentProcessId());
  auto opened = [&](auto&& check) {
    TfrmMain w(orvik::DefaultFiles(), std::make_unique<RegistryPreferences>(key));
    Open(w);
    check(w);
  };
  opened([](TfrmMain& w) {
    EXPECT_FALSE(MoreTypesChecked(w));
    MenuCommand(w.hwnd(), kWeitereDateitypenerkennen1);
  });
  DWORD value = 0, size = sizeof value;
  EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, key.c_str(), L"MoreFileTypes", RRF_RT_REG_DWORD, nullptr, &value, &size),
            ERROR_SUCCESS);
  EXPECT_EQ(value, 1u);
  opened([](TfrmMain& w) {
    EXPECT_TRUE(MoreTypesChecked(w));
    EXPECT_TRUE(w.MoreFileTypes());
    MenuCommand(w.hwnd(), kWeitereDateitypenerkennen1);
  });
  opened([](TfrmMain& w) { EXPECT_FALSE(w.MoreFileTypes()); });
  RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
}

}  // namespace
}  // namespace orvik::win::test
