#include "catalogue.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "files.h"

namespace orvik {

std::int32_t Language = 0;

namespace {

// Entry n: German at 2n, English at 2n + 1. The blanks are part of the texts.
constexpr std::array<std::string_view, 28> kTexts = {
    "Bitte gib das Verzeichnis der CHK-Dateien an !!!", "Please point to the CHK-files directory!",
    "Bitte gib das Ausgabeverzeichnis an !!!",          "Please point to the output directory!",
    "Geht los...",                                      "Working...",
    " .CHK Dateien im VZ gefunden!",                    " .CHK Files found in dir!",
    "Bearbeite Datei ",                                 "Working on file ",
    " von ",                                            " of ",
    "Statistik",                                        "Statistic",
    "CHK-Dateien: ",                                    "CHK-Files",
    "davon identifiziert: ",                            "therefor identified: ",
    "Quote: ",                                          "Quota: ",
    "Ende :)",                                          "End :)",
    "Ich hoffe, ich konnte dir helfen!",                "I hope, i could help you!",
    " als ",                                            " identified as ",
    " identifiziert",                                   "",
};

struct Reason {
  int err;
  std::string_view de;
  std::string_view en;
};

constexpr Reason kReasons[] = {
    {EEXIST, "Datei existiert bereits", "file exists"},
    {ENOENT, "nicht gefunden", "not found"},
    {ENOTDIR, "kein Verzeichnis", "not a directory"},
    {EISDIR, "ist ein Verzeichnis", "is a directory"},
    {EACCES, "Zugriff verweigert", "access denied"},
    {EPERM, "Zugriff verweigert", "access denied"},
    {EROFS, "schreibgeschützter Datenträger", "read-only file system"},
    {ENOSPC, "Datenträger voll", "disk full"},
    {EDQUOT, "Kontingent erschöpft", "disk quota exceeded"},
    {ENAMETOOLONG, "Name zu lang", "name too long"},
    {EIO, "Ein-/Ausgabefehler", "input/output error"},
    {EFBIG, "Datei zu groß", "file too large"},
    {kOutputFolderMissing, "Ausgabeordner nicht gefunden", "output folder not found"},
    {kNoSourceFolder, "kein Quellordner angegeben", "no source folder given"},
    {kNoOutputFolder, "kein Ausgabeordner angegeben", "no output folder given"},
};

std::string ReasonText(int err) {
  const bool de = Language == 0;
  for (const Reason& r : kReasons)
    if (r.err == err) return std::string(de ? r.de : r.en);
  return (de ? "Fehler " : "error ") + std::to_string(err) + ": " + std::strerror(err);
}

}  // namespace

std::string GetLangText(int entry) {
  if (entry < 0 || entry > 13 || Language < 0 || Language > 1) return {};
  return std::string(kTexts[static_cast<std::size_t>(entry * 2 + Language)]);
}

std::string FailureLine(FailedOp op, const std::string& name, int err) {
  const bool de = Language == 0;
  std::string line = " !! ";
  if (op == FailedOp::Copy)
    line += de ? "Kopieren fehlgeschlagen: " : "Copy failed: ";
  else if (op == FailedOp::Move)
    line += de ? "Verschieben fehlgeschlagen: " : "Move failed: ";
  else
    line += de ? "Lesen fehlgeschlagen: " : "Read failed: ";
  line += name;
  line += " (";
  line += ReasonText(err);
  line += ")";
  return line;
}

std::string FolderFailureLine(const std::string& folder, int err) {
  return std::string(Language == 0 ? " !! Verzeichnis nicht lesbar: " : " !! Cannot read directory: ") +
         folder + " (" + ReasonText(err) + ")";
}

}  // namespace orvik
