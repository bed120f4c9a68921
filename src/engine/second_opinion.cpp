#include "second_opinion.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <utility>

namespace orvik {

namespace {

// Formats that are ZIP archives inside: office documents, Java and Android
// archives, e-books, browser extensions, map and print packages. A ZIP
// named as one of these is named more precisely; anything else libmagic
// might call a ZIP is not trusted over the chain.
constexpr std::array<std::string_view, 40> kZipBased = {
    ".docx", ".docm", ".dotx", ".dotm", ".xlsx", ".xlsm", ".xltx", ".xltm", ".pptx", ".pptm",
    ".potx", ".ppsx", ".sldx", ".vsdx", ".odt",  ".ods",  ".odp",  ".odg",  ".odf",  ".odc",
    ".odi",  ".odm",  ".odb",  ".ott",  ".ots",  ".otp",  ".otg",  ".sxw",  ".sxc",  ".sxi",
    ".sxd",  ".jar",  ".war",  ".ear",  ".apk",  ".xpi",  ".epub", ".kmz",  ".3mf",  ".xps",
};

// Every MIME type of freedesktop.org's shared-mime-info database and its
// aliases, with the extension of the type's main glob, sorted by type:
// generated at build time from the database (mime_table.py).
struct MimeExt {
  std::string_view type, ext;
};
constexpr MimeExt kMimeDatabase[] = {
#include "mime_table.inc"
};

// Where the database's first choice is not the name users and their
// programs expect for what libmagic finds, and libmagic's own names for
// common kinds of source text and Python bytecode that the database knows
// under another name or not at all. Sorted by type.
constexpr MimeExt kOurChoice[] = {
    // Ogg Vorbis and Opus files are .ogg nearly everywhere; the database
    // lists .oga first, and .ogx for streams libmagic cannot name further.
    {"application/ogg", "ogg"},
    // The database lists .ppz (PowerPoint animation) before .ppt.
    {"application/vnd.ms-powerpoint", "ppt"},
    {"application/x-bytecode.python", "pyc"},  // the database: application/x-python-bytecode
    // NetCDF data is .nc; the database's .cdf is shared with other formats.
    {"application/x-netcdf", "nc"},
    {"audio/ogg", "ogg"},
    // VRML worlds are .wrl; the database lists .vrm first.
    {"model/vrml", "wrl"},
    // iCalendar files are .ics; the database's .vcs is the older vCalendar.
    {"text/calendar", "ics"},
    {"text/x-c++", "cpp"},                  // the database: text/x-c++src
    {"text/x-msdos-batch", "bat"},          // not in the database
    {"text/x-php", "php"},                  // the database: application/x-php
    {"text/x-script.python", "py"},         // the database: text/x-python3
    {"text/x-shellscript", "sh"},           // the database: application/x-shellscript
    // Transport streams from recorders and cameras are .ts; the database
    // lists .m2t first.
    {"video/mp2t", "ts"},
    // Cameras and phones write .mov, and players look for it; the database
    // lists .qt first.
    {"video/quicktime", "mov"},
};

// Types whose one MIME name covers files that libmagic's own list of
// extensions tells apart: a bare ZIP from formats built on it, a DLL from a
// program (the PE header's DLL flag), a DOS program from the weak guess
// ChosenExt refuses, a Works document from a Works spreadsheet.
constexpr std::string_view kListDecides[] = {
    "application/vnd.microsoft.portable-executable",
    "application/vnd.ms-works",
    "application/x-dosexec",
    "application/zip",
};

constexpr bool SortedByType(const MimeExt* begin, const MimeExt* end) {
  for (const MimeExt* e = begin; e + 1 < end; ++e)
    if (!(e->type < (e + 1)->type)) return false;
  return true;
}
static_assert(SortedByType(std::begin(kMimeDatabase), std::end(kMimeDatabase)));
static_assert(SortedByType(std::begin(kOurChoice), std::end(kOurChoice)));

std::string_view Find(const MimeExt* begin, const MimeExt* end, std::string_view type) {
  const MimeExt* e =
      std::lower_bound(begin, end, type, [](const MimeExt& m, std::string_view t) { return m.type < t; });
  return e != end && e->type == type ? e->ext : std::string_view();
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

// ".ext" when `word` is 1 to 16 letters or digits, lower-cased; else "".
std::string Safe(std::string_view word) {
  if (word.empty() || word.size() > 16) return {};
  std::string ext = ".";
  for (char c : word) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return {};
    ext += c;
  }
  return ext;
}

}  // namespace

// Answers libmagic gives arbitrary bytes by a weak rule: a DOS .com program
// is any file that starts with a jump instruction, about one fragment of
// random data in a hundred; a zlib stream (.zz) any two bytes that make a
// multiple of 31 with the deflate method, about one in a thousand. A lost
// cluster from the middle of a file is just such data, so these are not
// taken.
constexpr std::string_view kGuesses[] = {".com", ".zz"};

bool WantsSecondOpinion(std::string_view rule_ext) {
  return rule_ext.empty() || rule_ext == ".zip" || rule_ext == ".exe";
}

std::string ChosenExt(std::string_view rule_ext, std::string_view magic_ext) {
  if (std::find(std::begin(kGuesses), std::end(kGuesses), magic_ext) != std::end(kGuesses))
    return std::string(rule_ext);
  if (rule_ext.empty()) return std::string(magic_ext);
  // The chain's MZ row calls every program with a DOS stub ".exe", libraries
  // included; libmagic reads the PE header's DLL flag.
  if (rule_ext == ".exe" && magic_ext == ".dll") return std::string(magic_ext);
  if (rule_ext == ".zip" &&
      std::find(kZipBased.begin(), kZipBased.end(), magic_ext) != kZipBased.end())
    return std::string(magic_ext);
  return std::string(rule_ext);
}

std::string MagicExtension(std::string_view extensions, std::string_view mime) {
  // The first of the list is the usual one ("jpeg/jpg/jpe" gives ".jpeg").
  if (std::string ext = Safe(extensions.substr(0, extensions.find('/'))); !ext.empty()) return ext;
  // "text/plain; charset=..." when a caller asked for the encoding too.
  // MIME types ignore case; libmagic says "video/MP2T".
  const std::string type = Lower(mime.substr(0, mime.find(';')));
  if (type.empty()) return {};
  std::string_view ext = Find(std::begin(kOurChoice), std::end(kOurChoice), type);
  if (ext.empty()) ext = Find(std::begin(kMimeDatabase), std::end(kMimeDatabase), type);
  // libmagic says text/ only of bytes that passed its text tests: a kind of
  // text neither table names is still text.
  if (ext.empty() && type.size() > 5 && type.starts_with("text/")) ext = "txt";
  return Safe(ext);
}

bool ExtensionListDecides(std::string_view mime) {
  const std::string type = Lower(mime.substr(0, mime.find(';')));
  return std::find(std::begin(kListDecides), std::end(kListDecides), type) != std::end(kListDecides);
}

bool LooksLikeTable(std::string_view text) {
  // Commas inside double quotes belong to a field, and so do line ends:
  // "a, b" is one field. A line that the buffer cuts off is not counted.
  std::size_t lines = 0, commas = 0, per_line = 0;
  bool quoted = false;
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;  // "" inside a quoted field toggles twice
    } else if (quoted) {
      continue;
    } else if (c == ',') {
      ++commas;
    } else if (c == '\n') {
      if (commas == 0 || (lines > 0 && commas != per_line)) return false;
      per_line = commas;
      commas = 0;
      ++lines;
    }
  }
  return lines >= 2;
}

#ifndef ORVIK_MAGIC
bool SecondOpinionAvailable() { return false; }

std::unique_ptr<SecondOpinion> OpenMagic(std::string& why) {
  why = "not in this build";
  return nullptr;
}
#endif

}  // namespace orvik
