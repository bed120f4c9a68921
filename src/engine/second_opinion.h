// A second opinion on the fragments that the signature chain leaves
// unidentified or calls a bare ZIP archive: libmagic, the library behind
// `file`, asked about the fragment's first bytes.
//
// The chain always decides first and its answer is never changed, except in
// two cases: it found nothing, or it found ".zip" and the second opinion names
// a format built on ZIP (an office document, a Java archive, an e-book...).
// Everything else libmagic might say about a ZIP is shown but not used.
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
// type through a small table. "" when neither gives a usable one. Whatever
// comes back is a full stop and 1 to 16 lower-case letters or digits, safe
// to append to a file name whatever the database says.
std::string MagicExtension(std::string_view extensions, std::string_view mime);

// True when this build can ask libmagic (not on Windows, which has no
// build of it).
bool SecondOpinionAvailable();

// libmagic with its default database, loaded once: the same object answers
// for every fragment of a run. Null when libmagic cannot be opened or its
// database not loaded, or in a build without it; `why` then says why.
std::unique_ptr<SecondOpinion> OpenMagic(std::string& why);

// How much of a fragment libmagic sees, and the bound it is given.
inline constexpr std::size_t kMagicBytes = 64 * 1024;

}  // namespace orvik
