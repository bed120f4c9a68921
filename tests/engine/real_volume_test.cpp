// Runs on real volumes of the kinds users carry fragments on: exFAT through
// FUSE (no rename-without-replace, no hard links, no unnamed files), and the
// kernel's own vfat and exfat. Each volume is a fresh loop-mounted image; a
// machine that cannot mount one skips its cases and says why.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "catalogue.h"
#include "files.h"
#include "run.h"
#include "test_support.h"
#include "volumes.h"

namespace orvik {
namespace {

using test::Bytes;
using test::Entries;
using test::Exists;
using test::ReadFile;
using test::RecordingView;
using test::TempDir;
using test::Volume;
using test::WriteFile;

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// 300 fragments of mixed kinds, half of them identifiable; `seed` varies the
// bytes so that two folders hold different fragments of the same names.
std::map<std::string, std::string> MixedFragments(const std::string& dir, char seed) {
  std::map<std::string, std::string> identifiable;
  fs::create_directories(dir);
  for (int i = 0; i < 300; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "FILE%04d.CHK", i);
    std::string bytes;
    switch (i % 4) {
      case 0: bytes = Bytes("FFD8FFE000104A464946") + std::string(1000 + 7 * i, seed); break;
      case 1: bytes = "%PDF-1.4 " + std::string(500 + 3 * i, seed); break;
      default: bytes = std::string(800 + i, seed); break;
    }
    bytes += std::to_string(i);
    WriteFile(JoinPath(dir, name), bytes);
    if (i % 4 < 2) identifiable[name + std::string(i % 4 == 0 ? ".jpg" : ".pdf")] = bytes;
  }
  return identifiable;
}

Lines FailureLines(const RecordingView& view) {
  Lines lines;
  for (const std::string& l : view.log)
    if (l.starts_with(" !! ")) lines.push_back(l);
  return lines;
}

class RealVolume : public ::testing::TestWithParam<Volume::Kind> {
 protected:
  void SetUp() override {
    std::string why;
    volume_ = Volume::Mount(GetParam(), 64 << 20, why);
    if (!volume_) GTEST_SKIP() << why;
    Language = 1;
  }
  void TearDown() override { Language = 0; }

  RecordingView Run(const std::string& source, const std::string& output, Mode mode) {
    RecordingView view;
    view.source = source;
    view.output = output;
    view.mode = mode;
    RecoveryRun(view, DefaultFiles());
    return view;
  }

  // Every identified fragment is in `output` with its bytes, nothing else is.
  void ExpectOutputs(const std::string& output, const std::map<std::string, std::string>& expected) {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : expected) {
      names.push_back(name);
      EXPECT_TRUE(ReadFile(JoinPath(output, name)) == bytes) << name;
    }
    EXPECT_EQ(Entries(output), names);
  }

  std::unique_ptr<Volume> volume_;
};

TEST_P(RealVolume, MoveWithinTheVolumeAndOntoItFromExt4) {
  TempDir ext4;
  for (const std::string& src : {*volume_ / "FOUND.000", ext4 / "FOUND.000"}) {
    SCOPED_TRACE(src);
    const std::string out = src.starts_with(volume_->path()) ? *volume_ / "OUT1" : *volume_ / "OUT2";
    fs::create_directory(out);
    const auto expected = MixedFragments(src, 'a');
    const RecordingView view = Run(src, out, Mode::Move);
    EXPECT_EQ(FailureLines(view), Lines{});
    EXPECT_EQ(view.log[2], "300" + GetLangText(3));
    EXPECT_EQ(view.log[view.log.size() - 5], GetLangText(8) + "150");
    ExpectOutputs(out, expected);
    EXPECT_EQ(Entries(src).size(), 150u);  // the unidentified ones stay
  }
}

TEST_P(RealVolume, MoveNeverReplaces) {
  const std::string src = *volume_ / "FOUND.000", out = *volume_ / "OUT";
  fs::create_directory(out);
  MixedFragments(src, 'a');
  WriteFile(out + "/FILE0000.CHK.jpg", "already here");
  const RecordingView view = Run(src, out, Mode::Move);
  EXPECT_EQ(FailureLines(view), Lines{" !! Move failed: FILE0000.CHK (file exists)"});
  EXPECT_EQ(ReadFile(out + "/FILE0000.CHK.jpg"), "already here");
  EXPECT_TRUE(Exists(src + "/FILE0000.CHK"));
  EXPECT_EQ(Entries(out).size(), 150u);
}

// FOUND.000 and FOUND.001 both hold FILE0000.CHK and the rest, with other
// bytes: the second copy leaves every earlier output as it was and says so;
// repeating the first copy is done already and says nothing.
TEST_P(RealVolume, CopyNeverReplacesAnEarlierOutput) {
  const std::string out = *volume_ / "OUT";
  fs::create_directory(out);
  const auto first = MixedFragments(*volume_ / "FOUND.000", 'a');
  MixedFragments(*volume_ / "FOUND.001", 'b');
  EXPECT_EQ(FailureLines(Run(*volume_ / "FOUND.000", out, Mode::Copy)), Lines{});
  const RecordingView second = Run(*volume_ / "FOUND.001", out, Mode::Copy);
  EXPECT_EQ(FailureLines(second).size(), 150u);
  EXPECT_EQ(FailureLines(second)[0], " !! Copy failed: FILE0000.CHK (file exists)");
  EXPECT_EQ(FailureLines(Run(*volume_ / "FOUND.000", out, Mode::Copy)), Lines{});
  ExpectOutputs(out, first);
  EXPECT_EQ(Entries(*volume_ / "FOUND.001").size(), 300u);
}

TEST_P(RealVolume, FailuresAreSaid) {
  const std::string src = *volume_ / "FOUND.000";
  MixedFragments(src, 'a');
  WriteFile(*volume_ / "a file", "x");
  for (Mode mode : {Mode::Copy, Mode::Move}) {
    // Where the output folder cannot be: said once, and no fragment is touched.
    const RecordingView not_a_folder = Run(src, *volume_ / "a file/out", mode);
    EXPECT_EQ(FailureLines(not_a_folder),
              Lines{" !! Output folder not created: " + (*volume_ / "a file/out") + " (not a directory)"});
    EXPECT_EQ(Entries(src).size(), 300u);
  }
  // A missing one is made, with its parents, on the volume too.
  const RecordingView missing = Run(src, *volume_ / "missing/deeper", Mode::Copy);
  EXPECT_EQ(FailureLines(missing), Lines{});
  EXPECT_EQ(missing.log[3], "Output folder created: " + (*volume_ / "missing/deeper"));
  EXPECT_EQ(Entries(*volume_ / "missing/deeper").size(), 150u);
  const RecordingView no_source = Run(*volume_ / "FOUND.999", volume_->path(), Mode::Copy);
  EXPECT_EQ(no_source.log[3], " !! Cannot read directory: " + (*volume_ / "FOUND.999") + " (not found)");
  EXPECT_EQ(Entries(src).size(), 300u);
  EXPECT_EQ(Entries(volume_->path()), (std::vector<std::string>{"FOUND.000", "a file", "missing"}));
}

INSTANTIATE_TEST_SUITE_P(Volumes, RealVolume,
                         ::testing::Values(Volume::Kind::ExfatFuse, Volume::Kind::KernelVfat,
                                           Volume::Kind::KernelExfat),
                         [](const auto& info) { return std::string(Volume::Name(info.param)); });

}  // namespace
}  // namespace orvik
