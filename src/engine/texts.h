// Every word Orvik shows, in German and English, in one table: the run's
// message catalogue, the captions of both windows, the failure lines and
// their reasons. Front ends take their words from here and spell none.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orvik {

// Current language: 0 German, 1 English. Only the flag handlers (and the
// command line's option) write it; every lookup reads it anew, so a switch
// in the middle of a run changes the very next line.
extern std::int32_t Language;

enum class Text {
  // The run's catalogue, entries 0 to 13 in this order (GetLangText's numbers).
  PointToSource,
  PointToOutput,
  Working,
  FilesFound,
  WorkingOnFile,
  Of,
  Statistic,
  ChkFiles,
  Identified,
  Quota,
  End,
  HopeHelped,
  IdentifiedAs,
  IdentifiedAfter,

  // Main window. The ? menu's item reads "Info..." until the first switch;
  // Go reads Stop while a run is in progress.
  MenuFile,
  MenuOptions,
  MenuMoreTypes,
  MenuHelp,
  MenuExit,
  MenuInfo,
  MenuInfoAtStart,
  SourceLabel,
  OutputLabel,
  OptionCopy,
  OptionMove,
  Go,
  Stop,
  // Tooltips and screen readers' names of the buttons that show only a
  // picture. Each flag names its language in that language, so that it
  // reads the same whichever language the window speaks.
  FlagGerman,
  FlagEnglish,
  ChooseFolder,
  // Options/Recognise more file types was on but libmagic could not be
  // loaded: the run does not start.
  MoreTypesNotLoaded,

  // About window: English in both languages, it does not follow the switch.
  AboutCaption,
  AboutProduct,
  AboutVersion,
  AboutEmail,
  AboutWeb,
  AboutUpdates,
  AboutFollow,
  AboutBlog,
  AboutOk,

  // The command line's progress line, before the deep scan's percentage.
  ProgressScan,
  ProgressCopy,
  ProgressMove,
  // orvik-cli.exe in a console of its own (started from Explorer): the line
  // it waits under before the console closes.
  PressKeyToClose,

  // orvik-cli --second-opinion: the mark after a per-file line whose
  // extension libmagic gave, the failure line's operation when libmagic
  // could not look at a fragment, and why the option cannot be used.
  SecondOpinionMark,
  SecondOpinionFailed,
  SecondOpinionUnknownError,
  SecondOpinionUnavailable,
  SecondOpinionNoMagic,

  // Failure lines: " !! ", the operation, the name, " (", the reason, ")".
  CopyFailed,
  MoveFailed,
  ReadFailed,
  ScanNotFinished,
  OutputCreated,
  OutputNotCreated,
  ListFailed,  // the source folder, after the count line
  SourceGone,  // the source folder vanished during the run; the run ends there

  // Reasons.
  ReasonExists,
  ReasonNotFound,
  ReasonNotDirectory,
  ReasonIsDirectory,
  ReasonAccessDenied,
  ReasonReadOnly,
  ReasonDiskFull,
  ReasonQuota,
  ReasonNameTooLong,
  ReasonIoError,
  ReasonTooLarge,
  ReasonOutputFolderMissing,
  ReasonNoSourceFolder,
  ReasonNoOutputFolder,
  ReasonError,         // followed by the error's number
  ReasonWindowsError,  // followed by a Windows error's number
  ReasonInvalidName,
  ReasonInvalidArgument,
  ReasonBusy,
  ReasonTryAgain,
  ReasonOtherVolume,
  ReasonTooManyOpen,
  ReasonOutOfMemory,
  ReasonTooManyLinks,
  ReasonBadHandle,
  ReasonNotEmpty,
  ReasonNotSupported,
  ReasonNoDevice,
  ReasonTimedOut,
  ReasonStale,
  ReasonInterrupted,
  ReasonNoLocks,
  ReasonStopped,
  ReasonFragmentReadOnly,

  Count
};

// The text in the given language (0 German, 1 English; anything else gives "").
std::string_view Tr(Text text, int language);
// The text in the current language.
inline std::string_view Tr(Text text) { return Tr(text, Language); }

}  // namespace orvik
