// orvik-cli run as a separate process over real folders: its log, its JSON,
// its exit statuses, several sources, and an interruption in mid-run.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <sstream>

#include "scan.h"
#include "hex.h"
#include "reference_walk.h"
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
// With `err_on_terminal`, stderr is a pseudo-terminal, so the progress line is
// drawn there as a user at a terminal would see it; err_fd is its other side.
pid_t Start(const Lines& args, int& out_fd, int& err_fd, bool err_on_terminal = false) {
  int out[2], err[2];
  if (::pipe(out) != 0) std::abort();
  if (err_on_terminal) {
    err[0] = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (err[0] < 0 || ::grantpt(err[0]) != 0 || ::unlockpt(err[0]) != 0) std::abort();
    err[1] = ::open(::ptsname(err[0]), O_RDWR | O_NOCTTY);
    if (err[1] < 0) std::abort();
  } else if (::pipe(err) != 0) {
    std::abort();
  }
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

// Every failure the text log says, or that ends a run, is a JSON object
// too, with the reason in the log's language and a fixed code for scripts.
TEST(Cli, JsonSaysEveryFailure) {
  TempDir root, src, out;
  WriteFile(src / "A.CHK", kJpeg + "new");
  WriteFile(out / "A.CHK.jpg", "something else");
  WriteFile(root / "a file", "not a folder");
  struct Case {
    const char* what;
    Lines args;
    int status;
    std::string failure_what, folder, code, error;  // the failure object, if one is expected
    std::string fragment_code;                      // a fragment's code, if one is expected
  };
  const std::vector<Case> cases = {
      {"missing source", {"--json", "--lang", "de", "identify", root / "missing"}, 2,
       "list-folder", root / "missing", "not-found", "nicht gefunden", ""},
      {"several sources, a subfolder that cannot be made",
       {"--json", "--lang", "en", "copy", src.path(), src.path(), root / "a file"}, 1,
       "create-folder", JoinPath(root / "a file", SplitPath(src.path()).name),
       "not-a-folder", "not a directory", ""},
      {"a copy that meets another file", {"--json", "--lang", "de", "copy", src.path(), out.path()}, 1,
       "", "", "", "", "exists"},
  };
  for (const Case& c : cases) {
    const Result r = Cli(c.args);
    EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.out << r.err;
    EXPECT_EQ(r.err, "") << c.what;
    bool failure_seen = false, fragment_seen = false;
    for (const std::string& line : r.lines()) {
      const auto object = nlohmann::json::parse(line);
      if (object.contains("failure")) {
        const auto& f = object["failure"];
        EXPECT_EQ(f["what"], c.failure_what) << c.what;
        if (!failure_seen) {  // the first; others are "-2"...
          EXPECT_EQ(f["folder"], c.folder) << c.what;
        }
        failure_seen = true;
        EXPECT_EQ(f["code"], c.code) << c.what;
        EXPECT_EQ(f["error"], c.error) << c.what;
      } else if (object.contains("name") && !object["code"].is_null()) {
        fragment_seen = true;
        EXPECT_EQ(object["code"], c.fragment_code) << c.what;
        EXPECT_EQ(object["error"], "Datei existiert bereits") << c.what;
      }
    }
    EXPECT_EQ(failure_seen, !c.failure_what.empty()) << c.what << "\n" << r.out;
    EXPECT_EQ(fragment_seen, !c.fragment_code.empty()) << c.what << "\n" << r.out;
    EXPECT_TRUE(nlohmann::json::parse(r.lines().back()).contains("statistics")) << c.what;
  }
}

// The first example a user tries: copy into a folder that does not exist
// yet. It is made, with its parents, and said once, in the log or as JSON.
TEST(Cli, CopyIntoANewFolderMakesIt) {
  TempDir root, src;
  WriteFile(src / "A.CHK", kJpeg + "a");
  const std::string text_out = root / "Salvaged/2026", json_out = root / "json/out";
  const Result text = Cli({"--lang", "en", "copy", src.path(), text_out});
  EXPECT_EQ(text.status, 0) << text.out << text.err;
  EXPECT_NE(text.out.find("1 .CHK Files found in dir!\nOutput folder created: " + text_out +
                          "\n --> A.CHK identified as .jpg\n"),
            std::string::npos)
      << text.out;
  EXPECT_EQ(ReadFile(text_out + "/A.CHK.jpg"), kJpeg + "a");

  const Result json = Cli({"--json", "move", src.path(), json_out});
  EXPECT_EQ(json.status, 0) << json.out << json.err;
  ASSERT_GE(json.lines().size(), 3u);
  EXPECT_EQ(nlohmann::json::parse(json.lines()[0]), nlohmann::json({{"created", {{"folder", json_out}}}}));
  EXPECT_EQ(nlohmann::json::parse(json.lines()[1])["action"], "moved");
  EXPECT_EQ(Entries(json_out), Lines{"A.CHK.jpg"});
  EXPECT_TRUE(Entries(src.path()).empty());
}

// A name that is no UTF-8 keeps its exact bytes beside the readable form,
// and a newline in a name never splits a log line.
TEST(Cli, NamesThatBreakLinesOrAreNoUtf8) {
  TempDir src;
  const std::string latin1 = "Gr\xF6\xDF" "e.CHK";  // ISO 8859-1, as an old stick may hold it
  const std::string newline = "A\nB.CHK";
  WriteFile(src / latin1, "%PDF-1.4");
  WriteFile(src / newline, "%PDF-1.4");

  const Result json = Cli({"--json", "identify", src.path()});
  ASSERT_EQ(json.status, 0) << json.err;
  bool latin1_seen = false;
  for (const std::string& line : json.lines()) {
    const auto object = nlohmann::json::parse(line);
    if (!object.contains("name_raw")) continue;
    latin1_seen = true;
    EXPECT_EQ(object["name_raw"]["bytes"], "R3L232UuQ0hL");  // base64 of the name's bytes
    EXPECT_TRUE(object.contains("path_raw"));
  }
  EXPECT_TRUE(latin1_seen) << json.out;

  const Result text = Cli({"--lang", "en", "identify", src.path()});
  ASSERT_EQ(text.status, 0) << text.err;
  const Lines lines = text.lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), " --> A\\nB.CHK identified as .pdf"), lines.end()) << text.out;
  EXPECT_EQ(lines.size(), 13u) << "one line per identified fragment";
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

// Ctrl-C during the deep scan of a huge fragment ends the scan at once
// rather than after the whole file: the fragment stays unnamed and in place,
// one line says it was not finished, and the statistics follow. The scan of
// all 16 GiB would name nothing, so the line shows the scan was cut short.
TEST(Cli, InterruptEndsTheDeepScanOfAHugeFragment) {
  TempDir src;
  const std::string huge = src / "HUGE.CHK";
  WriteFile(huge, Bytes("D0CF11E0A1B11AE1"));
  ASSERT_EQ(::truncate(huge.c_str(), std::int64_t{16} << 30), 0);  // sparse: no disk space taken
  int out_fd, err_fd;
  const pid_t pid = Start({"identify", "--lang", "en", src.path()}, out_fd, err_fd, true);
  // The progress line on the terminal tells when the scan is under way.
  std::string terminal;
  char buf[4096];
  ssize_t got;
  while (terminal.find("deep scan ") == std::string::npos && (got = ::read(err_fd, buf, sizeof buf)) > 0)
    terminal.append(buf, static_cast<std::size_t>(got));
  ASSERT_NE(terminal.find("deep scan "), std::string::npos) << terminal;
  EXPECT_NE(terminal.find(" / 16.00 GiB)"), std::string::npos) << terminal;
  ::kill(pid, SIGINT);
  const std::string log = Drain(out_fd);
  ::close(out_fd), ::close(err_fd);
  EXPECT_EQ(Wait(pid), 130);
  EXPECT_NE(log.find(" !! Scan not finished: HUGE.CHK (stopped before it was finished; nothing changed)\n"
                     "--------------------------\nStatistic\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(Entries(src.path()), Lines{"HUGE.CHK"});
}

// ---- --second-opinion: libmagic asked where the chain leaves a gap --------
#ifdef ORVIK_MAGIC

std::string Le16(unsigned v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF)}; }
std::string Le32(std::uint32_t v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }

std::uint32_t Crc32(const std::string& data) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (unsigned char c : data) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = crc >> 1 ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

// A ZIP archive of stored entries, in the given order, as zip tools write it.
std::string Zip(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string out, central;
  for (const auto& [name, data] : entries) {
    const std::string common = Le16(0) + Le16(0) + Le16(0) + Le16(0x21) + Le32(Crc32(data)) +
                               Le32(static_cast<std::uint32_t>(data.size())) +
                               Le32(static_cast<std::uint32_t>(data.size())) +
                               Le16(static_cast<unsigned>(name.size())) + Le16(0);
    central += "PK\x01\x02" + Le16(20) + Le16(20) + common + Le16(0) + Le16(0) + Le16(0) + Le32(0) +
               Le32(static_cast<std::uint32_t>(out.size())) + name;
    out += "PK\x03\x04" + Le16(20) + common + name + data;
  }
  const auto n = static_cast<unsigned>(entries.size());
  return out + central + "PK\x05\x06" + Le16(0) + Le16(0) + Le16(n) + Le16(n) +
         Le32(static_cast<std::uint32_t>(central.size())) +
         Le32(static_cast<std::uint32_t>(out.size())) + Le16(0);
}

// FLAC: the marker and a last STREAMINFO block (16-bit stereo at 44.1 kHz).
std::string Flac() {
  return "fLaC" + Bytes("80000022") + Bytes("10001000000000000000") + Bytes("0AC442F000000000") +
         std::string(16, '\0');
}

// The first page of an Ogg Vorbis stream: the identification header.
std::string OggVorbis() {
  const std::string ident = "\x01vorbis" + Le32(0) + "\x02" + Le32(44100) + Le32(0) + Le32(128000) +
                            Le32(0) + Bytes("B801");
  return "OggS" + Bytes("0002") + std::string(8, '\0') + Le32(1) + Le32(0) + Le32(0) + "\x01" +
         static_cast<char>(ident.size()) + ident;
}

// A lossless WebP of one pixel.
std::string WebP() {
  const std::string chunk = "VP8L" + Le32(5) + Bytes("2F00000000") + std::string(1, '\0');
  return "RIFF" + Le32(static_cast<std::uint32_t>(4 + chunk.size())) + "WEBP" + chunk;
}

// Runs a shell command that makes a fixture; the test stops when it fails.
void Make(const std::string& command) {
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// The chain's own answer for a file's bytes, with its deep scan.
ChainAnswer Chain(const std::string& bytes) {
  test::MemoryFile file(bytes);
  const std::size_t n = std::min<std::size_t>(bytes.size(), 128);
  return IdentifyExtRow(BufToHex(reinterpret_cast<const unsigned char*>(bytes.data()),
                                 static_cast<std::int64_t>(n)),
                        [&](const ScanRule& rule) { return ScanFile(file, rule); });
}

std::map<std::string, nlohmann::json> ByName(const Result& r) {
  std::map<std::string, nlohmann::json> objects;
  for (const std::string& line : r.lines()) {
    const auto object = nlohmann::json::parse(line);
    if (object.contains("name")) objects[object["name"]] = object;
  }
  return objects;
}

std::string Ext(const nlohmann::json& value) { return value.is_null() ? "" : value.get<std::string>(); }

// Files the chain leaves unnamed or calls a bare .zip, made by the tools that
// make such files where they come cheap, else written here byte by byte.
class SecondOpinionFixtures : public ::testing::Test {
 protected:
  struct Fixture {
    std::string name;
    std::string expected;  // with the option
  };
  void SetUp() override {
    const std::string text = "Dear diary,\nit rained all day, and then it rained some more.\n";
    WriteFile(tools / "diary.txt", text);
    WriteFile(src / "text.CHK", text);
    WriteFile(src / "flac.CHK", Flac());
    WriteFile(src / "ogg.CHK", OggVorbis());
    WriteFile(src / "webp.CHK", WebP());
    // An OOXML package whose first entry is not [Content_Types].xml, as
    // some writers make them: the chain sees only a ZIP in its 128 bytes.
    WriteFile(src / "docx.CHK", Zip({{"_rels/.rels", "<Relationships/>"},
                                     {"docProps/app.xml", "<Properties/>"},
                                     {"word/document.xml", "<w:document/>"},
                                     {"word/styles.xml", "<w:styles/>"},
                                     {"[Content_Types].xml", "<Types/>"}}));
    WriteFile(src / "xlsx.CHK", Zip({{"docProps/app.xml", "<Properties/>"},
                                     {"docProps/core.xml", "<cp:coreProperties/>"},
                                     {"xl/workbook.xml", "<workbook/>"},
                                     {"xl/styles.xml", "<styleSheet/>"},
                                     {"[Content_Types].xml", "<Types/>"}}));
    WriteFile(src / "epub.CHK", Zip({{"mimetype", "application/epub+zip"},
                                     {"META-INF/container.xml", "<container/>"}}));
    WriteFile(src / "zip.CHK", Zip({{"hello.txt", "hello"}}));
    Make("gzip -n -c " + tools / "diary.txt" + " > " + src / "gzip.CHK");
    Make("tar -C " + tools.path() + " --mtime=@0 --owner=0 --group=0 --numeric-owner -cf " +
         src / "tar.CHK" + " diary.txt");
    Make("convert -size 16x8 xc:red " + tools / "red.webp" + " && mv " + tools / "red.webp " +
         src / "webp_convert.CHK");
    WriteFile(src / "jpeg.CHK", kJpeg + "body");  // the chain names it: not asked
    std::string noise(4096, '\0');
    std::uint32_t x = 12345;
    for (char& c : noise) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
    WriteFile(src / "noise.CHK", noise);
  }

  const std::vector<Fixture> fixtures = {
      {"text.CHK", ".txt"},  {"flac.CHK", ".flac"}, {"ogg.CHK", ".ogg"},
      {"webp.CHK", ".webp"}, {"webp_convert.CHK", ".webp"},
      {"docx.CHK", ".docx"}, {"xlsx.CHK", ".xlsx"}, {"epub.CHK", ".epub"},
      {"zip.CHK", ".zip"},   {"gzip.CHK", ".gz"},   {"tar.CHK", ".tar"},
      {"jpeg.CHK", ".jpg"},  {"noise.CHK", ""},
  };
  TempDir src, tools;
};

TEST_F(SecondOpinionFixtures, TheOptionNamesThemAndTheChainsAnswersStand) {
  const Result plain = Cli({"--json", "identify", src.path()});
  const Result second = Cli({"--json", "--second-opinion", "identify", src.path()});
  ASSERT_EQ(plain.status, 0) << plain.err;
  ASSERT_EQ(second.status, 0) << second.err;
  auto without = ByName(plain), with = ByName(second);
  for (const Fixture& f : fixtures) {
    const ChainAnswer chain = Chain(ReadFile(src / f.name));
    SCOPED_TRACE(f.name + ", chain " + (chain.ext.empty() ? "-" : chain.ext));
    // The fixture is what it claims: a gap of the chain or a bare ZIP.
    if (f.name != "jpeg.CHK") {
      EXPECT_TRUE(chain.ext.empty() || chain.ext == ".zip");
    }
    for (auto* objects : {&without, &with}) {
      const nlohmann::json& o = (*objects)[f.name];
      EXPECT_EQ(Ext(o["rule_ext"]), chain.ext);
      EXPECT_EQ(o["row"], chain.row ? nlohmann::json(chain.row) : nlohmann::json(nullptr));
    }
    EXPECT_EQ(Ext(without[f.name]["ext"]), chain.ext);
    EXPECT_TRUE(without[f.name]["magic_ext"].is_null()) << "not asked without the option";
    EXPECT_EQ(Ext(with[f.name]["ext"]), f.expected);
  }
  EXPECT_TRUE(with["jpeg.CHK"]["magic_ext"].is_null()) << "the chain named it: libmagic not asked";
  EXPECT_EQ(with["zip.CHK"]["magic_ext"], ".zip");
  const auto statistics = nlohmann::json::parse(second.lines().back())["statistics"];
  EXPECT_EQ(statistics["identified"], fixtures.size() - 1);
  EXPECT_EQ(statistics["failed"], 0);
}

// The log of a copy run with the option marks each second opinion; the same
// run without it is the chain's run, line for line.
TEST_F(SecondOpinionFixtures, CopyLogsWithAndWithout) {
  TempDir out_plain, out_second;
  const Result plain = Cli({"copy", "--lang", "en", src.path(), out_plain.path()});
  const Result second = Cli({"copy", "--lang", "de", "--second-opinion", src.path(), out_second.path()});
  ASSERT_EQ(plain.status, 0) << plain.err;
  ASSERT_EQ(second.status, 0) << second.err;

  std::vector<std::string> names = Entries(src.path());
  Lines expected{"Working...", std::string(26, '-'), std::to_string(names.size()) + " .CHK Files found in dir!"};
  Lines copies;
  for (const std::string& name : names) {
    const std::string ext = Chain(ReadFile(src / name)).ext;
    if (ext.empty()) continue;
    expected.push_back(" --> " + name + " identified as " + ext);
    copies.push_back(name + ext);
  }
  const Lines lines = plain.lines();
  ASSERT_GT(lines.size(), expected.size());
  EXPECT_EQ(Lines(lines.begin(), lines.begin() + static_cast<long>(expected.size())), expected);
  EXPECT_EQ(lines[expected.size()], std::string(26, '-'));
  EXPECT_EQ(Entries(out_plain.path()), copies);

  const Lines german = second.lines();
  for (const char* line : {" --> flac.CHK als .flac identifiziert (zweite Meinung)",
                           " --> docx.CHK als .docx identifiziert (zweite Meinung)",
                           " --> zip.CHK als .zip identifiziert", " --> jpeg.CHK als .jpg identifiziert"})
    EXPECT_NE(std::find(german.begin(), german.end(), line), german.end()) << line;
  EXPECT_EQ(Entries(out_second.path()).size(), fixtures.size() - 1);
  EXPECT_EQ(ReadFile(out_second / "ogg.CHK.ogg"), OggVorbis());
}

// A fragment per pattern of every header row: with the option each keeps the
// chain's answer, and names its row.
TEST(Cli, SecondOpinionLeavesEveryHeaderRowsAnswer) {
  TempDir src;
  std::map<std::string, const HeaderRow*> rows;  // fragment -> the row it is made for
  for (const HeaderRow& row : HeaderRows()) {
    const std::size_t usable = row.condition == Condition::PresentSecondAbsent ? 1 : row.patterns.size();
    for (std::size_t p = 0; p < usable; ++p) {
      std::string digits(row.patterns[p]);
      if (digits.size() % 2) digits += "9";
      const std::string name = "ROW" + std::to_string(row.number) + "_" + std::to_string(p) + ".CHK";
      const std::string bytes = Bytes("11" + digits + "11");
      WriteFile(src / name, bytes);
      const std::string hex = BufToHex(reinterpret_cast<const unsigned char*>(bytes.data()),
                                       static_cast<std::int64_t>(bytes.size()));
      EXPECT_EQ(IdentifyExt(hex, {}), row.extension) << name;
      const ChainAnswer chain = IdentifyExtRow(hex, {});
      EXPECT_EQ(chain.ext, row.extension) << name;
      EXPECT_EQ(chain.row, row.number) << name;
      rows[name] = &row;
    }
  }
  const Result r = Cli({"--json", "--second-opinion", "identify", src.path()});
  ASSERT_EQ(r.status, 0) << r.err;
  auto objects = ByName(r);
  ASSERT_EQ(objects.size(), rows.size());
  for (const auto& [name, row] : rows) {
    EXPECT_EQ(objects[name]["ext"], row->extension) << name;
    EXPECT_EQ(objects[name]["rule_ext"], row->extension) << name;
    EXPECT_EQ(objects[name]["row"], row->number) << name;
  }
}

TEST(Cli, SecondOpinionIsOfferedInTheHelp) {
  const Result r = Cli({"--help"});
  EXPECT_NE(r.out.find("--second-opinion"), std::string::npos);
  EXPECT_EQ(r.out.find("Not available"), std::string::npos);
}

#else  // a build without libmagic, as on Windows

TEST(Cli, SecondOpinionIsUnavailableAndSaysSo) {
  TempDir src;
  WriteFile(src / "A.CHK", kJpeg);
  const Result help = Cli({"--help"});
  EXPECT_NE(help.out.find("--second-opinion"), std::string::npos);
  EXPECT_NE(help.out.find("Not available in this build"), std::string::npos);
  const Result r = Cli({"--lang", "en", "--second-opinion", "identify", src.path()});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "orvik-cli: --second-opinion: not available in this build (it has no libmagic)\n");
}

#endif

}  // namespace
}  // namespace orvik
