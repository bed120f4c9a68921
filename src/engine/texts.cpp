/*
 * Holds every shown text as a compile-time table of German and English rows, and Tr picks a row by
 * the Text value's position and a column by the language. Two static_asserts tie the table to the
 * enum: the row count must equal Text::Count, and each row's id must equal its index, so a text
 * added to one without the other at the same place stops the build. The global Language is what
 * the header's one-argument Tr reads on every call. The version row joins ORVIK_VERSION to its
 * literal at compile time.
 */
#include "texts.h"

#include <array>
#include <cstddef>

#include "version.h"

namespace orvik {

// Defines the header's extern and starts it at 0, German, until a flag handler or the command line
// writes it.
std::int32_t Language = 0;

namespace {

// One row of the table. Lookups go by position alone, so only InOrder reads id. de and en view
// string literals of static storage, so the views Tr returns stay valid for the whole program.
struct Entry {
  Text id;  // checked against the position at compile time
  std::string_view de;
  std::string_view en;
};

// The blanks are part of the texts: callers join them without adding any.
constexpr Entry kTable[] = {
    {Text::PointToSource, "Bitte gib das Verzeichnis der CHK-Dateien an !!!",
     "Please point to the CHK-files directory!"},
    {Text::PointToOutput, "Bitte gib das Ausgabeverzeichnis an !!!",
     "Please point to the output directory!"},
    {Text::Working, "Geht los...", "Working..."},
    {Text::FilesFound, " .CHK Dateien im VZ gefunden!", " .CHK Files found in dir!"},
    {Text::WorkingOnFile, "Bearbeite Datei ", "Working on file "},
    {Text::Of, " von ", " of "},
    {Text::Statistic, "Statistik", "Statistic"},
    {Text::ChkFiles, "CHK-Dateien: ", "CHK-Files"},
    {Text::Identified, "davon identifiziert: ", "therefor identified: "},
    {Text::Quota, "Quote: ", "Quota: "},
    {Text::End, "Ende :)", "End :)"},
    {Text::HopeHelped, "Ich hoffe, ich konnte dir helfen!", "I hope, i could help you!"},
    {Text::IdentifiedAs, " als ", " identified as "},
    {Text::IdentifiedAfter, " identifiziert", ""},

    {Text::MenuFile, "Datei", "File"},
    {Text::MenuOptions, "Optionen", "Options"},
    {Text::MenuMoreTypes, "Weitere Dateitypen erkennen", "Recognise more file types"},
    {Text::MenuHelp, "?", "?"},
    {Text::MenuExit, "Beenden", "Exit"},
    {Text::MenuInfo, "Info", "Info"},
    {Text::MenuInfoAtStart, "Info...", "Info..."},
    {Text::SourceLabel, "Wo liegen die CHK Dateien", "Directory of CHK-Files"},
    {Text::OutputLabel, "Wohin sollen die Ausgabedateien", "Output Directory"},
    {Text::OptionCopy, "Kopieren", "Copy"},
    {Text::OptionMove, "Verschieben", "Move"},
    {Text::Go, "Los", "Go"},
    {Text::Stop, "Stopp", "Stop"},
    {Text::FlagGerman, "Deutsch", "Deutsch"},
    {Text::FlagEnglish, "English", "English"},
    {Text::ChooseFolder, "Ordner wählen…", "Choose folder…"},
    {Text::MoreTypesNotLoaded, "Weitere Dateitypen erkennen: libmagic lässt sich nicht laden",
     "Recognise more file types: cannot load libmagic"},

    {Text::AboutCaption, "Info...", "Info..."},
    {Text::AboutProduct, "Orvik", "Orvik"},
    {Text::AboutVersion, "Version " ORVIK_VERSION, "Version " ORVIK_VERSION},
    {Text::AboutEmail, "E-Mail: ", "E-Mail: "},
    {Text::AboutWeb, "Web: ", "Web: "},
    {Text::AboutUpdates, "Be informed about updates:", "Be informed about updates:"},
    {Text::AboutFollow, "Follow me on twitter", "Follow me on twitter"},
    {Text::AboutBlog, "Read my blog", "Read my blog"},
    {Text::AboutOk, "Ok", "Ok"},

    {Text::ProgressScan, "Tiefensuche ", "deep scan "},
    {Text::ProgressCopy, "Kopieren ", "copy "},
    {Text::ProgressMove, "Verschieben ", "move "},
    {Text::PressKeyToClose, "Zum Schließen eine Taste drücken ...", "Press a key to close ..."},

    {Text::SecondOpinionMark, " (zweite Meinung)", " (second opinion)"},
    {Text::SecondOpinionFailed, "Zweite Meinung fehlgeschlagen: ", "Second opinion failed: "},
    {Text::SecondOpinionUnknownError, "unbekannter Fehler", "unknown error"},
    {Text::SecondOpinionUnavailable, "in dieser Ausgabe nicht verfügbar (ohne libmagic)",
     "not available in this build (it has no libmagic)"},
    {Text::SecondOpinionNoMagic, "libmagic lässt sich nicht laden: ", "cannot load libmagic: "},

    {Text::CopyFailed, "Kopieren fehlgeschlagen: ", "Copy failed: "},
    {Text::MoveFailed, "Verschieben fehlgeschlagen: ", "Move failed: "},
    {Text::ReadFailed, "Lesen fehlgeschlagen: ", "Read failed: "},
    {Text::ScanNotFinished, "Prüfung nicht beendet: ", "Scan not finished: "},
    {Text::OutputCreated, "Ausgabeordner angelegt: ", "Output folder created: "},
    {Text::OutputNotCreated, "Ausgabeordner nicht angelegt: ", "Output folder not created: "},
    {Text::ListFailed, "Verzeichnis nicht lesbar: ", "Cannot read directory: "},
    {Text::SourceGone, "Quellverzeichnis nicht mehr vorhanden, Abbruch: ",
     "Source directory is gone, stopping: "},

    {Text::ReasonExists, "Datei existiert bereits", "file exists"},
    {Text::ReasonNotFound, "nicht gefunden", "not found"},
    {Text::ReasonNotDirectory, "kein Verzeichnis", "not a directory"},
    {Text::ReasonIsDirectory, "ist ein Verzeichnis", "is a directory"},
    {Text::ReasonAccessDenied, "Zugriff verweigert", "access denied"},
    {Text::ReasonReadOnly, "schreibgeschützter Datenträger", "read-only file system"},
    {Text::ReasonDiskFull, "Datenträger voll", "disk full"},
    {Text::ReasonQuota, "Kontingent erschöpft", "disk quota exceeded"},
    {Text::ReasonNameTooLong, "Name zu lang", "name too long"},
    {Text::ReasonIoError, "Ein-/Ausgabefehler", "input/output error"},
    {Text::ReasonTooLarge, "Datei zu groß", "file too large"},
    {Text::ReasonOutputFolderMissing, "Ausgabeordner nicht gefunden", "output folder not found"},
    {Text::ReasonNoSourceFolder, "kein Quellordner angegeben", "no source folder given"},
    {Text::ReasonNoOutputFolder, "kein Ausgabeordner angegeben", "no output folder given"},
    {Text::ReasonError, "Fehler ", "error "},
    {Text::ReasonWindowsError, "Windows-Fehler ", "Windows error "},
    {Text::ReasonInvalidName, "ungültige Zeichen im Namen", "invalid characters in the name"},
    {Text::ReasonInvalidArgument, "ungültiger Name oder Vorgang", "invalid name or operation"},
    {Text::ReasonBusy, "Datei oder Gerät in Gebrauch", "file or device in use"},
    {Text::ReasonTryAgain, "vorübergehend nicht verfügbar", "temporarily unavailable"},
    {Text::ReasonOtherVolume, "auf einem anderen Datenträger", "on another volume"},
    {Text::ReasonTooManyOpen, "zu viele offene Dateien", "too many open files"},
    {Text::ReasonOutOfMemory, "zu wenig Speicher", "out of memory"},
    {Text::ReasonTooManyLinks, "zu viele Verknüpfungen", "too many levels of links"},
    {Text::ReasonBadHandle, "ungültiges Dateihandle", "bad file handle"},
    {Text::ReasonNotEmpty, "Verzeichnis nicht leer", "folder not empty"},
    {Text::ReasonNotSupported, "vom Dateisystem nicht unterstützt", "not supported by the file system"},
    {Text::ReasonNoDevice, "Gerät nicht vorhanden", "no such device"},
    {Text::ReasonTimedOut, "Zeitüberschreitung", "timed out"},
    {Text::ReasonStale, "Netzwerkdatei nicht mehr gültig", "stale network file handle"},
    {Text::ReasonInterrupted, "unterbrochen", "interrupted"},
    {Text::ReasonNoLocks, "keine Sperren verfügbar", "no locks available"},
    {Text::ReasonStopped, "angehalten, bevor es fertig war; nichts verändert",
     "stopped before it was finished; nothing changed"},
    {Text::ReasonFragmentReadOnly,
     "das Fragment ist schreibgeschützt und lässt sich nicht löschen; es bleibt, wo es ist, "
     "ohne Kopie im Ausgabeordner",
     "the fragment is read-only and cannot be deleted; it stays where it is, with no copy in "
     "the output folder"},
};

// The enum gives no explicit values, so its last enumerator, Count, equals the number of texts
// before it.
constexpr std::size_t kCount = static_cast<std::size_t>(Text::Count);
static_assert(std::size(kTable) == kCount, "one entry per text");

// Evaluated at compile time through the static_assert below. It returns false at the first row
// whose id is not its index. For example, swapping the WorkingOnFile and Of rows puts id 5 at
// index 4.
constexpr bool InOrder() {
  for (std::size_t i = 0; i < kCount; ++i)
    if (static_cast<std::size_t>(kTable[i].id) != i) return false;
  return true;
}
static_assert(InOrder(), "the table lists the texts in the order of their names");

}  // namespace

// The bounds check turns an out-of-range Text, including Count itself or a cast int, into an empty
// view instead of reading past the table. For example, Tr(Text::Quota, 1) has at = 9 and gives
// "Quota: ", while Tr(Text::Quota, 2) gives {}.
std::string_view Tr(Text text, int language) {
  const auto at = static_cast<std::size_t>(text);
  // An empty result does not by itself mean a bad argument: IdentifiedAfter's English text is
  // already empty.
  if (at >= kCount || language < 0 || language > 1) return {};
  return language == 0 ? kTable[at].de : kTable[at].en;
}

}  // namespace orvik
