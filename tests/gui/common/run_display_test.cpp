// The status line of a window's run display: a long scan or copy adds its
// bytes to the status text, and the text goes back when it ends.
#include "run_display.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvik {
namespace {

class StatusOnly : public RunDisplay {
 public:
  std::vector<std::string> shown;

 protected:
  void ClearLogControl() override {}
  void QueueLine(const std::string&) override {}
  void FlushLog() override {}
  void ShowBar(Bar, int, int) override {}
  void ShowScanBar(bool) override {}
  void ShowStatusText(const std::string& text) override { shown.push_back(text); }
  void PumpInput() override {}
};

TEST(RunDisplayStatus, ScanAndCopyBytesFollowTheStatusText) {
  Language = 0;
  StatusOnly display;
  const std::int64_t mib = 1 << 20, gib = mib << 10;
  display.SetStatus("Bearbeite Datei 1 von 2");
  display.SetScan({true, mib / 2, 2 * mib});
  display.SetScan({false, 2 * mib, 2 * mib});
  display.SetCopy({true, 3 * gib, 4 * gib}, Mode::Move);
  display.SetCopy({false, 0, 0}, Mode::Move);
  display.SetCopy({true, 1000, 4000}, Mode::Copy);
  display.SetStatus("Bearbeite Datei 2 von 2");
  display.SetCopy({false, 0, 0}, Mode::Copy);
  display.SetStatus("Bearbeite Datei 2 von 2");  // said again, shown again
  const std::vector<std::string> expected = {
      "Bearbeite Datei 1 von 2",
      "Bearbeite Datei 1 von 2 – Tiefensuche 25.00 % (512.00 KiB / 2.00 MiB)",
      "Bearbeite Datei 1 von 2",
      "Bearbeite Datei 1 von 2 – Verschieben 75.00 % (3.00 GiB / 4.00 GiB)",
      "Bearbeite Datei 1 von 2",
      "Bearbeite Datei 1 von 2 – Kopieren 25.00 % (1000 B / 3.91 KiB)",
      "Bearbeite Datei 2 von 2 – Kopieren 25.00 % (1000 B / 3.91 KiB)",
      "Bearbeite Datei 2 von 2",
      "Bearbeite Datei 2 von 2",
  };
  EXPECT_EQ(display.shown, expected);
}

// During a run the text reaches the control in batches, and a scan that
// moves without changing the text costs no repaint.
TEST(RunDisplayStatus, DuringARunOnlyChangedTextIsShown) {
  Language = 1;
  StatusOnly display;
  {
    RunDisplay::Run run(display);
    display.SetStatus("Working on file 1 of 1");
    display.SetScan({true, 0, 1 << 30});
    display.Show();
    display.Show();
    display.SetScan({true, 1 << 29, 1 << 30});
    display.Show();
    display.SetScan({false, 1 << 30, 1 << 30});
  }
  const std::vector<std::string> expected = {
      "Working on file 1 of 1 – deep scan 0.00 % (0 B / 1.00 GiB)",
      "Working on file 1 of 1 – deep scan 50.00 % (512.00 MiB / 1.00 GiB)",
      "Working on file 1 of 1",
  };
  EXPECT_EQ(display.shown, expected);
  Language = 0;
}

}  // namespace
}  // namespace orvik
