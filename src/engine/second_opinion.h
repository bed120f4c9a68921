// A second opinion on the fragments that the signature chain leaves
// unidentified or calls a bare ZIP archive: libmagic, the library behind
// `file`, asked about the fragment's first bytes.
//
// The chain always decides first and its answer is never changed, except in
// three cases: it found nothing; it found ".zip" and the second opinion names
// a format built on ZIP (an office document, a Java archive, an e-book...);
// it found ".exe" and the second opinion, from the PE header, says ".dll".
// Everything else libmagic might say about a ZIP or a program is shown but
// not used.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "files.h"

namespace orvik {

// What the second opinion said about one fragment.
struct Opinion {
  std::string ext;      // ".flac"; "" when it has no answer
  bool failed = false;  // it could not look at the fragment
  int error = 0;        // errno of a failed read, when that was the cause
  std::string message;  // else libmagic's own description of the failure
};

class SecondOpinion {
 public:
  virtual ~SecondOpinion() = default;
  // Looks at the fragment's bytes through its open handle, never by name.
  virtual Opinion Ask(InputFile& file) = 0;
};

// True when the chain's answer leaves room for a second opinion.
bool WantsSecondOpinion(std::string_view rule_ext);

// The extension the fragment gets: the chain's, unless the second opinion
// fills a gap or names a ZIP more precisely.
std::string ChosenExt(std::string_view rule_ext, std::string_view magic_ext);

// An extension from libmagic's two answers about one buffer: its list of
// extensions ("jpeg/jpg/jpe", "???" for none) or, failing that, its MIME
// type through freedesktop.org's shared-mime-info database (its main glob,
// for the type or one of its aliases; a few types take ours instead). ""
// when neither gives a usable one. Whatever comes back is a full stop and 1
// to 16 lower-case letters or digits, safe to append to a file name whatever
// either database says.
std::string MagicExtension(std::string_view extensions, std::string_view mime);

// True for the MIME types whose files only libmagic's list of extensions
// tells apart (a ZIP from a .docx, a DLL from a program): for these the
// list is asked even though the type has an extension.
bool ExtensionListDecides(std::string_view mime);

// True when text is a table of comma-separated values: at least two lines,
// each ended by a line break, with the same number of commas, at least one,
// outside double quotes. libmagic calls text CSV when its first lines have
// equally many commas, which prose often has; the fragment is then named a
// table only when all of the text it saw agrees.
bool LooksLikeTable(std::string_view text);

// True when this build can ask libmagic.
bool SecondOpinionAvailable();

// libmagic with its database, loaded once: the same object answers for every
// fragment of a run. On Linux that is the system's database; a Windows
// program carries Debian's inside itself, as a resource. Null when libmagic cannot be opened or its
// database not loaded, or in a build without it; `why` then says why.
std::unique_ptr<SecondOpinion> OpenMagic(std::string& why);

// How much of a fragment libmagic sees, and the bound it is given.
inline constexpr std::size_t kMagicBytes = 64 * 1024;

}  // namespace orvik
