// What a Windows console program needs to speak UTF-8 like its Linux twin,
// and to behave as Windows users expect of one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orvik::cli {

// The program's arguments as UTF-8, program name first, read from the
// UTF-16 command line: main's char** arguments are in the ANSI code page,
// which turns every character outside it (a Polish name on a German
// system) into "?".
std::vector<std::string> Utf8Arguments();
// The same for a given command line, split as Windows splits it.
std::vector<std::string> Utf8ArgumentsOf(const wchar_t* command_line);
// The arguments with Windows' "/?" spelled "--help", wherever it stands
// ("orvik-cli copy /?" asks for the help of copy). No path can be "/?":
// "?" is no character of a Windows name.
std::vector<std::string> WithWindowsHelp(std::vector<std::string> args);

// Console output in UTF-8, so umlauts written as UTF-8 bytes show as
// umlauts. False when the console refuses (output redirected to a file or
// pipe needs nothing: the bytes go there as written). For programs that
// write bytes; Utf8Output needs no code page.
bool UseUtf8Console();

// Where text written to a handle ends up.
enum class Sink {
  kConsole,  // a console's screen: it takes UTF-16 characters
  kBytes,    // a pipe, a file, the NUL device: it takes bytes as they are
};
Sink SinkOf(void* handle);

// Writes UTF-8 text to one handle as its sink wants it. A console gets
// UTF-16 through WriteConsoleW, whatever its code page: bytes written to a
// console are decoded write by write, so a character cut between two
// writes shows as two replacement characters. Here the bytes of a cut
// character wait for their rest instead. A pipe or file gets the UTF-8
// bytes unchanged, as on Linux.
class Utf8Output {
 public:
  explicit Utf8Output(void* handle);
  // Shows a character that never got its rest as U+FFFD.
  ~Utf8Output();
  Utf8Output(const Utf8Output&) = delete;
  Utf8Output& operator=(const Utf8Output&) = delete;

  void Write(std::string_view text);
  bool to_console() const { return console_; }

 private:
  void ToConsole(std::string_view text);
  void* handle_;
  bool console_;
  std::string waiting_;  // the start of a character cut by the end of a write
};

// How many bytes of `utf8` make whole characters: all but a last sequence
// that more bytes could still complete. Bytes that are no UTF-8 at all
// count as whole (they show as U+FFFD).
std::size_t WholeCharacters(std::string_view utf8);

// True when this process is alone on its console: Windows made the console
// for it (a double-click in Explorer, a shortcut), and it closes as soon as
// the program ends. False under cmd.exe or PowerShell, and without a console.
bool ConsoleIsOwn();

// Shows `prompt` on the console and waits there for a key; Ctrl+C counts as
// one. Returns at once when there is no console.
void WaitForKey(std::string_view prompt);

}  // namespace orvik::cli
