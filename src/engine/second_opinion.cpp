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

// libmagic knows no extension for many common types but gives their MIME
// type; these are the ones worth a name.
constexpr std::pair<std::string_view, std::string_view> kMimeExt[] = {
    {"audio/flac", "flac"},
    {"audio/x-flac", "flac"},
    {"audio/ogg", "ogg"},
    {"video/ogg", "ogv"},
    {"audio/x-ape", "ape"},
    {"audio/x-m4a", "m4a"},
    {"video/x-matroska", "mkv"},
    {"video/webm", "webm"},
    {"image/webp", "webp"},
    {"image/svg+xml", "svg"},
    {"application/gzip", "gz"},
    {"application/x-xz", "xz"},
    {"application/x-bzip2", "bz2"},
    {"application/zstd", "zst"},
    {"application/x-tar", "tar"},
    {"application/zip", "zip"},
    {"application/java-archive", "jar"},
    {"application/epub+zip", "epub"},
    {"application/vnd.openxmlformats-officedocument.wordprocessingml.document", "docx"},
    {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", "xlsx"},
    {"application/vnd.openxmlformats-officedocument.presentationml.presentation", "pptx"},
    {"application/json", "json"},
    {"text/csv", "csv"},
    {"text/html", "html"},
    {"text/xml", "xml"},
    {"application/xml", "xml"},
    {"text/plain", "txt"},
};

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
// random data in a hundred. A lost cluster from the middle of a file is
// just such data, so these are not taken.
constexpr std::string_view kGuesses[] = {".com"};

bool WantsSecondOpinion(std::string_view rule_ext) { return rule_ext.empty() || rule_ext == ".zip"; }

std::string ChosenExt(std::string_view rule_ext, std::string_view magic_ext) {
  if (std::find(std::begin(kGuesses), std::end(kGuesses), magic_ext) != std::end(kGuesses))
    return std::string(rule_ext);
  if (rule_ext.empty()) return std::string(magic_ext);
  if (rule_ext == ".zip" &&
      std::find(kZipBased.begin(), kZipBased.end(), magic_ext) != kZipBased.end())
    return std::string(magic_ext);
  return std::string(rule_ext);
}

std::string MagicExtension(std::string_view extensions, std::string_view mime) {
  // The first of the list is the usual one ("jpeg/jpg/jpe" gives ".jpeg").
  if (std::string ext = Safe(extensions.substr(0, extensions.find('/'))); !ext.empty()) return ext;
  // "text/plain; charset=..." when a caller asked for the encoding too.
  mime = mime.substr(0, mime.find(';'));
  for (const auto& [type, ext] : kMimeExt)
    if (mime == type) return Safe(ext);
  return {};
}

#ifndef ORVIK_MAGIC
bool SecondOpinionAvailable() { return false; }

std::unique_ptr<SecondOpinion> OpenMagic(std::string& why) {
  why = "not in this build";
  return nullptr;
}
#endif

}  // namespace orvik
