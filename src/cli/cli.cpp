#include "cli.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string_view>

#include "about.h"
#include "catalogue.h"
#include "files.h"
#include "hex.h"
#include "run.h"
#include "second_opinion.h"
#include "sys.h"
#include "terminal.h"

namespace orvik::cli {

namespace {

std::atomic<bool> g_stop{false};

// German when the user's locale says German, else English.
int LanguageOfLocale() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) return std::string_view(value).substr(0, 2) == "de" ? 0 : 1;
  }
  return UserLanguageIsGerman() ? 0 : 1;
}

const char* ActionName(FileReport::Action action) {
  switch (action) {
    case FileReport::Action::Copied: return "copied";
    case FileReport::Action::Moved: return "moved";
    case FileReport::Action::None: break;
  }
  return "none";
}

// File names are bytes; JSON wants UTF-8. Bytes that are not UTF-8 become
// U+FFFD rather than breaking the line; such a text also gets its exact
// bytes beside it (Raw).
std::string Dump(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

bool IsUtf8(const std::string& text) {
  try {
    (void)nlohmann::json(text).dump();
    return true;
  } catch (const nlohmann::json::type_error&) {
    return false;
  }
}

std::string Base64(const std::string& bytes) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                       static_cast<unsigned char>(bytes[i + 1]) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
    for (int shift : {18, 12, 6, 0}) out += kDigits[(v >> shift) & 63];
  }
  if (i < bytes.size()) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kDigits[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// Adds `key` with the readable text, and, when the text is no UTF-8 (a name
// as a Linux file system may hold it), `key`_raw with its exact bytes as
// {"bytes": base64}, as ripgrep's JSON does, so a script finds the file.
void AddText(nlohmann::ordered_json& object, const std::string& key, const std::string& text) {
  object[key] = text;
  if (!IsUtf8(text)) object[key + "_raw"] = {{"bytes", Base64(text)}};
}

// "error" (in the log's language) and "code" (fixed, for scripts) of a
// reason; both null when there is none.
void AddReason(nlohmann::ordered_json& object, int err, const std::string& message = {}) {
  if (err == 0 && message.empty()) {
    object["error"] = nullptr;
    object["code"] = nullptr;
    return;
  }
  object["error"] = err ? Reason(err) : message;
  object["code"] = err ? ReasonCode(err) : "second-opinion-failed";
}

// A failure that belongs to no fragment: {"failure": {"what": ..., "folder":
// ..., "error": ..., "code": ...}}.
void PrintFailure(const char* what, const std::string& folder, int err) {
  nlohmann::ordered_json failure = {{"what", what}};
  AddText(failure, "folder", folder);
  AddReason(failure, err);
  WriteOut(Dump({{"failure", failure}}) + "\n");
}

struct Options {
  bool json = false;
  bool quiet = false;
  bool progress = false;  // stderr is a terminal
  // ... and stdout the same one: log and progress go out in one write.
  bool progress_with_log = false;
};

// Writes what the run shows: the log (or JSON objects) to stdout, a
// progress line to stderr when it is a terminal.
class ConsoleView : public RunView {
 public:
  ConsoleView(const Options& options, RunSettings settings)
      : options_(options), settings_(std::move(settings)) {}
  ~ConsoleView() override { ClearProgress(); }

  RunSettings Settings() override { return settings_; }
  void AppendLog(const std::string& line) override {
    if (options_.json || options_.quiet) return;
    if (options_.progress_with_log) {
      // One write of the line and the progress under it: the terminal never
      // shows the moment between them, so the progress line stays in view.
      WriteOut(ClearText() + line + "\n" + ProgressText(true));
      return;
    }
    ClearProgress();
    WriteOut(line + "\n");
    // The progress line stays under the log, visible throughout.
    DrawProgress(true);
  }
  void ShowFiles(const FileProgress& progress) override {
    files_ = progress;
    DrawProgress(false);
  }
  void ShowScan(const ScanProgress& progress) override {
    scan_ = progress;
    DrawProgress(false);
  }
  void ShowCopy(const ByteProgress& progress, Mode mode) override {
    copy_ = progress;
    copy_mode_ = mode;
    DrawProgress(false);
  }
  bool StopRequested() override { return g_stop.load(); }
  void OutputFolderCreated(const std::string& folder) override {
    if (!options_.json) return;
    nlohmann::ordered_json created;
    AddText(created, "folder", folder);
    ClearProgress();
    WriteOut(Dump({{"created", created}}) + "\n");
    DrawProgress(true);
  }
  void FileDone(const FileReport& report) override {
    if (!options_.json) return;
    auto text = [](const std::string& s) {
      return s.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(s);
    };
    nlohmann::ordered_json object;
    AddText(object, "name", report.name);
    AddText(object, "path", report.path);
    object["size"] =
        report.size >= 0 ? nlohmann::ordered_json(report.size) : nlohmann::ordered_json(nullptr);
    object["ext"] = text(report.ext);
    object["action"] = ActionName(report.action);
    AddReason(object, report.error, report.opinion_error);
    // Both answers, so a reader sees where the extension came from.
    object["rule_ext"] = text(report.rule_ext);
    object["magic_ext"] = text(report.magic_ext);
    object["row"] =
        report.row > 0 ? nlohmann::ordered_json(report.row) : nlohmann::ordered_json(nullptr);
    ClearProgress();
    WriteOut(Dump(object) + "\n");
    DrawProgress(true);
  }

 private:
  void DrawProgress(bool force) {
    const std::string text = ProgressText(force);
    if (text.empty()) return;
    WriteErr(text);
  }
  // The progress line to draw over the one shown, or "" when none is due.
  std::string ProgressText(bool force) {
    if (!options_.progress || options_.quiet) return {};
    const auto now = std::chrono::steady_clock::now();
    if (!force && shown_ && now - last_draw_ < std::chrono::milliseconds(100)) return {};
    last_draw_ = now;
    const double percent = files_.total > 0 ? 100.0 * files_.done / files_.total : 0.0;
    std::string line = "\r" + std::to_string(files_.done) + "/" + std::to_string(files_.total) +
                       "  " + FormatPercent(percent) + " %";
    if (scan_.active || copy_.active)
      line += "  " + ByteProgressText(scan_.active ? scan_ : copy_,
                                      scan_.active ? Text::ProgressScan
                                      : copy_mode_ == Mode::Move ? Text::ProgressMove
                                                                 : Text::ProgressCopy);
    // Blanks over what a longer line before left; no terminal escapes, so
    // every console shows it the same.
    const std::size_t length = line.size();
    if (length < shown_length_) line.append(shown_length_ - length, ' ');
    shown_ = true;
    shown_length_ = length;
    return line;
  }
  void ClearProgress() {
    const std::string text = ClearText();
    if (text.empty()) return;
    WriteErr(text);
  }
  // What blanks out the progress line shown, or "" when none is.
  std::string ClearText() {
    if (!shown_) return {};
    shown_ = false;
    // Two more blanks: a terminal echoes Ctrl-C as "^C" after the line.
    return "\r" + std::string(std::exchange(shown_length_, 0) + 2, ' ') + "\r";
  }

  const Options& options_;
  RunSettings settings_;
  FileProgress files_;
  ScanProgress scan_;
  ByteProgress copy_;
  Mode copy_mode_ = Mode::Copy;
  bool shown_ = false;
  std::size_t shown_length_ = 0;  // of the line drawn last, with its "\r"
  std::chrono::steady_clock::time_point last_draw_;
};

// The subfolder of OUTPUT for one of several sources: the source folder's
// last component, made unique among this command's sources.
std::string SubfolderFor(const std::string& source, std::set<std::string>& taken) {
  // Through UTF-8 explicitly: a narrow path is the ANSI code page on Windows.
  std::filesystem::path path(std::u8string(source.begin(), source.end()));
  std::string name;
  for (auto it = path.end(); it != path.begin();) {
    --it;
    const std::u8string u8 = it->u8string();
    const std::string part(u8.begin(), u8.end());
    if (!part.empty() && part != "/" && part != "\\" && part != "." && part != "..") {
      name = part;
      break;
    }
  }
  if (name.empty() || name.back() == ':') name = "source";
  std::string unique = name;
  for (int n = 2; !taken.insert(unique).second; ++n) unique = name + "-" + std::to_string(n);
  return unique;
}

}  // namespace

void RequestStop() { g_stop.store(true); }

int Main(const std::vector<std::string>& args) {
  CLI::App app{"Orvik salvages the *.CHK fragment files that a disk check leaves behind: it "
               "identifies each fragment by its content and copies or moves it into OUTPUT as its "
               "old name plus the found extension (FILE0001.CHK becomes FILE0001.CHK.jpg).",
               "orvik-cli"};
  app.set_version_flag("--version", std::string("orvik-cli ") + about::kVersion);
  app.require_subcommand(1, 1);
  app.fallthrough();

  std::string lang;
  Options options;
  app.add_option("--lang", lang, "Language of the log: de or en (default: the locale's)")
      ->check(CLI::IsMember({"de", "en"}));
  app.add_flag("--json", options.json, "One JSON object per fragment or failure, then one with the statistics");
  app.add_flag("--quiet", options.quiet, "No log and no progress; the exit status tells");
  bool second_opinion = false;
  app.add_flag("--second-opinion", second_opinion,
               SecondOpinionAvailable()
                   ? "Ask libmagic about the fragments that the rules leave unidentified or call "
                     ".zip; its answer is marked \"(second opinion)\" in the log"
                   : "Not available in this build: it has no libmagic");

  std::vector<std::string> copy_paths, move_paths, identify_paths;
  CLI::App* copy = app.add_subcommand("copy", "Copy identified fragments into OUTPUT");
  copy->add_option("paths", copy_paths, "SOURCE... OUTPUT")->required()->expected(2, -1);
  CLI::App* move = app.add_subcommand("move", "Move identified fragments into OUTPUT");
  move->add_option("paths", move_paths, "SOURCE... OUTPUT")->required()->expected(2, -1);
  CLI::App* identify = app.add_subcommand("identify", "Only say what each fragment is; change nothing");
  identify->add_option("paths", identify_paths, "SOURCE...")->required()->expected(1, -1);
  app.footer(
      "With several sources, each goes into its own subfolder of OUTPUT, named after the source "
      "folder.\nExit status: 0 all done, 1 a read, copy, move or second opinion failed, 2 usage error or "
      "a source folder that cannot be listed, 130 interrupted.\n");

  // The locale's language already for what may be said before the options
  // are read.
  Language = LanguageOfLocale();
  std::vector<std::string> argv_reversed(args.rbegin(), args.rend());
  if (!argv_reversed.empty()) argv_reversed.pop_back();  // the program's name
  try {
    app.parse(argv_reversed);
  } catch (const CLI::ParseError& e) {
    std::ostringstream out, err;
    const int code = app.exit(e, out, err);  // help, version or the error
    WriteOut(out.str());
    WriteErr(err.str());
    return code == 0 ? kExitOk : kExitUsage;
  }

  if (!lang.empty()) Language = lang == "de" ? 0 : 1;
  SetDecimalSeparator(DecimalSeparatorOfLocale());
  options.progress = StderrIsTerminal();
  options.progress_with_log = options.progress && StdoutIsStderrTerminal();

  // One libmagic for the whole command: its database is loaded once.
  std::unique_ptr<SecondOpinion> magic;
  if (second_opinion) {
    std::string why;
    if (SecondOpinionAvailable()) magic = OpenMagic(why);
    if (!magic) {
      const std::string reason = SecondOpinionAvailable()
                                     ? std::string(Tr(Text::SecondOpinionNoMagic)) + why
                                     : std::string(Tr(Text::SecondOpinionUnavailable));
      WriteErr("orvik-cli: --second-opinion: " + reason + "\n");
      return kExitUsage;
    }
  }

  Mode mode = Mode::Neither;
  std::vector<std::string> sources;
  std::string output;
  if (copy->parsed()) {
    mode = Mode::Copy;
    sources = copy_paths;
  } else if (move->parsed()) {
    mode = Mode::Move;
    sources = move_paths;
  } else {
    sources = identify_paths;
  }
  if (mode != Mode::Neither) {
    output = sources.back();
    sources.pop_back();
  }

  RunTotals all;
  bool unlisted = false;
  std::set<std::string> taken;
  for (const std::string& source : sources) {
    if (g_stop.load()) break;
    std::string target = output;
    if (mode == Mode::Neither) {
      target = source;  // nothing is written; the run only needs a folder text
    } else if (sources.size() > 1) {
      target = JoinPath(output, SubfolderFor(source, taken));  // the run makes it
    }
    ConsoleView view(options, {source, target, mode});
    const RunTotals totals = RecoveryRun(view, DefaultFiles(), magic.get());
    if (options.json && totals.folder_error != 0)
      PrintFailure(totals.folder_error == kSourceFolderGone ? "source-folder-gone" : "list-folder", source,
                   totals.folder_error);
    if (options.json && totals.output_error != 0) PrintFailure("create-folder", target, totals.output_error);
    all.files += totals.files;
    all.identified += totals.identified;
    all.failures += totals.failures;
    all.stopped = all.stopped || totals.stopped;
    unlisted = unlisted || !totals.listed;
    if (totals.output_error != 0) ++all.failures;
  }

  if (options.json) {
    nlohmann::ordered_json statistics = {
        {"files", all.files},
        {"identified", all.identified},
        {"quota", all.files > 0 ? 100.0 * all.identified / all.files : 0.0},
        {"failed", all.failures},
        {"interrupted", all.stopped || g_stop.load()},
    };
    WriteOut(Dump({{"statistics", statistics}}) + "\n");
  }

  if (all.stopped || g_stop.load()) return kExitInterrupted;
  if (unlisted) return kExitUsage;
  if (all.failures > 0) return kExitFailures;
  return kExitOk;
}

}  // namespace orvik::cli
