// orvik-cli run as a separate process over real folders: its log, its JSON,
// its exit statuses, several sources, and an interruption in mid-run.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>

#include "signatures.h"
#include "version.h"
#include "test_support.h"

namespace orvik {
namespace {

using test::Bytes;
using test::Entries;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;
using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

struct Result {
  int status = -1;
  std::string out, err;
  Lines lines() const {
    Lines lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

std::string Drain(int fd) {
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
  return text;
}

// Starts orvik-cli with `args` in a neutral locale; stdout and stderr are pipes.
pid_t Start(const Lines& args, int& out_fd, int& err_fd) {
  int out[2], err[2];
  if (::pipe(out) != 0 || ::pipe(err) != 0) std::abort();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    ::close(out[0]), ::close(err[0]), ::close(out[1]), ::close(err[1]);
    ::setenv("LC_ALL", "C", 1);
    std::vector<char*> argv{const_cast<char*>(ORVIK_CLI)};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(ORVIK_CLI, argv.data());
    ::_exit(127);
  }
  ::close(out[1]), ::close(err[1]);
  out_fd = out[0];
  err_fd = err[0];
  return pid;
}

int Wait(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

Result Cli(const Lines& args) {
  Result r;
  int out, err;
  const pid_t pid = Start(args, out, err);
  r.out = Drain(out);  // stderr stays small: reading it second cannot block the child
  r.err = Drain(err);
  ::close(out), ::close(err);
  r.status = Wait(pid);
  return r;
}

const std::string kJpeg = Bytes("FFD8FFE000104A464946");

TEST(Cli, CopyLogsExactlyTheRunsLines) {
  TempDir src, out;
  WriteFile(src / "FILE0000.CHK", kJpeg + "data");
  WriteFile(src / "FILE0001.CHK", "%PDF-1.4");
  WriteFile(src / "FILE0002.CHK", "nothing to know");
  const Result r = Cli({"copy", "--lang", "de", src.path(), out.path()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.lines(), (Lines{"Geht los...", std::string(26, '-'), "3 .CHK Dateien im VZ gefunden!",
                              " --> FILE0000.CHK als .jpg identifiziert",
                              " --> FILE0001.CHK als .pdf identifiziert", std::string(26, '-'),
                              "Statistik", "CHK-Dateien: 3", "davon identifiziert: 2", "Quote: 66.67 %",
                              std::string(26, '-'), "Ende :)", "Ich hoffe, ich konnte dir helfen!"}));
  EXPECT_EQ(Entries(out.path()), (Lines{"FILE0000.CHK.jpg", "FILE0001.CHK.pdf"}));
  EXPECT_EQ(Entries(src.path()).size(), 3u) << "a copy leaves every fragment";
  EXPECT_EQ(r.err, "") << "no progress line when stderr is not a terminal";
}

TEST(Cli, SeveralSourcesEachGoIntoTheirOwnSubfolder) {
  TempDir root;
  for (const char* dir : {"FOUND.000", "FOUND.001", "other", "other/FOUND.000", "out"})
    fs::create_directory(root / dir);
  WriteFile(root / "FOUND.000/FILE0000.CHK", kJpeg + "first");
  WriteFile(root / "FOUND.001/FILE0000.CHK", kJpeg + "second");
  WriteFile(root / "other/FOUND.000/FILE0000.CHK", kJpeg + "third");
  const Result r = Cli({"move", "--lang", "en", root / "FOUND.000", root / "FOUND.001/",
                        root / "other/FOUND.000", root / "out"});
  EXPECT_EQ(r.status, 0) << r.err;
  // Same-named fragments never meet, not even from same-named folders.
  EXPECT_EQ(Entries(root / "out"), (Lines{"FOUND.000", "FOUND.000-2", "FOUND.001"}));
  EXPECT_EQ(ReadFile(root / "out/FOUND.000/FILE0000.CHK.jpg"), kJpeg + "first");
  EXPECT_EQ(ReadFile(root / "out/FOUND.001/FILE0000.CHK.jpg"), kJpeg + "second");
  EXPECT_EQ(ReadFile(root / "out/FOUND.000-2/FILE0000.CHK.jpg"), kJpeg + "third");
  EXPECT_TRUE(Entries(root / "FOUND.000").empty());
  // One log per source, one after the other.
  const Lines lines = r.lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Working..."), 3);
}

TEST(Cli, ExitStatuses) {
  TempDir src, out, taken;
  WriteFile(src / "A.CHK", kJpeg + "new");
  WriteFile(taken / "A.CHK.jpg", "something else");
  struct Case {
    const char* what;
    Lines args;
    int status;
  };
  const std::vector<Case> cases = {
      {"identify", {"identify", src.path()}, 0},
      {"copy", {"copy", src.path(), out.path()}, 0},
      {"version", {"--version"}, 0},
      {"help", {"--help"}, 0},
      {"no command", {}, 2},
      {"unknown command", {"rename", src.path()}, 2},
      {"unknown option", {"copy", "--fast", src.path(), out.path()}, 2},
      {"copy without output", {"copy", src.path()}, 2},
      {"unknown language", {"--lang", "fr", "identify", src.path()}, 2},
      {"source that cannot be listed", {"identify", src / "missing"}, 2},
      {"a move that fails", {"move", src.path(), taken.path()}, 1},
  };
  for (const Case& c : cases) {
    const Result r = Cli(c.args);
    EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.out << r.err;
  }
  EXPECT_EQ(ReadFile(src / "A.CHK"), kJpeg + "new") << "the failed move left the fragment";
  EXPECT_EQ(Cli({"--version"}).out, std::string("orvik-cli ") + ORVIK_VERSION "\n");
}

// A fragment per pattern of every header row, identified by the command
// line exactly as the chain answers for its header.
TEST(Cli, JsonTellsEachFragmentAndEndsWithTheStatistics) {
  TempDir src;
  std::map<std::string, std::string> expected;  // name -> ext
  int n = 0;
  for (const HeaderRow& row : HeaderRows()) {
    const std::size_t usable = row.condition == Condition::PresentSecondAbsent ? 1 : row.patterns.size();
    for (std::size_t p = 0; p < usable; ++p) {
      std::string digits(row.patterns[p]);
      if (digits.size() % 2) digits += "9";
      const std::string name = "ROW" + std::to_string(row.number) + "_" + std::to_string(p) + ".CHK";
      WriteFile(src / name, Bytes("11" + digits + "11"));
      expected[name] = std::string(row.extension);
      ++n;
    }
  }
  WriteFile(src / "PLAIN.CHK", "plain text");
  WriteFile(src / "name \"quoted\"\\ ä.CHK", "%PDF");

  const Result r = Cli({"--json", "identify", src.path()});
  ASSERT_EQ(r.status, 0) << r.err;
  const Lines lines = r.lines();
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(n + 3));
  std::map<std::string, nlohmann::json> seen;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    const auto object = nlohmann::json::parse(lines[i]);
    for (const char* key : {"name", "path", "size", "ext", "action", "error"})
      EXPECT_TRUE(object.contains(key)) << key << " in " << lines[i];
    EXPECT_EQ(object["action"], "none");
    EXPECT_TRUE(object["error"].is_null());
    EXPECT_EQ(object["path"], src / object["name"].get<std::string>());
    seen[object["name"]] = object;
  }
  for (const auto& [name, ext] : expected) EXPECT_EQ(seen[name]["ext"], ext) << name;
  EXPECT_TRUE(seen["PLAIN.CHK"]["ext"].is_null());
  EXPECT_EQ(seen["PLAIN.CHK"]["size"], 10);
  EXPECT_EQ(seen["name \"quoted\"\\ ä.CHK"]["ext"], ".pdf");
  const auto statistics = nlohmann::json::parse(lines.back())["statistics"];
  EXPECT_EQ(statistics["files"], n + 2);
  EXPECT_EQ(statistics["identified"], n + 1);
  EXPECT_EQ(statistics["failed"], 0);
}

// Ctrl-C in mid-run: the current file is finished, the statistics so far are
// printed, and nothing is half-done. The run writes a line per identified
// file and nobody reads them until the signal is sent, so the pipe fills up
// and the run is certainly still going when it arrives.
TEST(Cli, InterruptFinishesTheCurrentFileAndSaysHowFarItGot) {
  TempDir src, out;
  constexpr int kFiles = 3000;
  for (int i = 0; i < kFiles; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "FILE%04d.CHK", i);
    WriteFile(src / name, kJpeg + name);
  }
  int out_fd, err_fd;
  const pid_t pid = Start({"move", "--lang", "en", src.path(), out.path()}, out_fd, err_fd);
  // Wait until the first file is through (its line reached the pipe).
  char first[1];
  ASSERT_EQ(::read(out_fd, first, 1), 1);
  ::kill(pid, SIGINT);
  const std::string log = first[0] + Drain(out_fd);
  ::close(out_fd), ::close(err_fd);
  EXPECT_EQ(Wait(pid), 130);

  const Lines outputs = Entries(out.path());
  const Lines left = Entries(src.path());
  EXPECT_LT(outputs.size(), static_cast<std::size_t>(kFiles)) << "interrupted before the end";
  EXPECT_EQ(outputs.size() + left.size(), static_cast<std::size_t>(kFiles)) << "nothing lost, no temporary";
  for (const std::string& name : outputs) {
    ASSERT_EQ(name.substr(name.size() - 8), ".CHK.jpg") << name;
    EXPECT_EQ(ReadFile(out / name), kJpeg + name.substr(0, name.size() - 4)) << "whole: " << name;
  }
  EXPECT_NE(log.find("CHK-Files" + std::to_string(kFiles) + "\ntherefor identified: " +
                     std::to_string(outputs.size()) + "\n"),
            std::string::npos)
      << "the statistics so far";
  EXPECT_NE(log.find("I hope, i could help you!\n"), std::string::npos);
}

}  // namespace
}  // namespace orvik
