// The second opinion through libmagic. Built only where libmagic exists.
#include <magic.h>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <zlib.h>
#endif

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "second_opinion.h"

namespace orvik {

namespace {

class MagicOpinion : public SecondOpinion {
 public:
  MagicOpinion(magic_t cookie, std::vector<unsigned char> database)
      : cookie_(cookie), database_(std::move(database)), buffer_(kMagicBytes) {}
  ~MagicOpinion() override { magic_close(cookie_); }
  MagicOpinion(const MagicOpinion&) = delete;
  MagicOpinion& operator=(const MagicOpinion&) = delete;

  Opinion Ask(InputFile& file) override {
    Opinion opinion;
    // The bytes come through the handle the run opened, so what libmagic sees
    // is the fragment the chain saw, whatever its name points to by now.
    std::size_t got = 0;
    while (got < buffer_.size()) {
      const std::int64_t n = file.ReadAt(static_cast<std::int64_t>(got), buffer_.data() + got,
                                         buffer_.size() - got);
      if (n < 0) {
        opinion.failed = true;
        opinion.error = errno;
        return opinion;
      }
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    if (got == 0) return opinion;  // nothing to look at: no opinion

    // Each question costs libmagic a full pass over its database, 0.4 ms for
    // random bytes and 1 to 2 ms for plain text, so it is asked once where
    // that settles it. The MIME type comes first: for the types in our table
    // its answer is the one the extension list would give, and plain text
    // and a few common types have only a MIME type. A ZIP or a program is
    // asked again, since a format built on ZIP, or a DLL, shows only in its
    // extension.
    std::string extensions, mime;
    if (!Describe(MAGIC_MIME_TYPE, got, mime, opinion)) return opinion;
    if (mime == "text/csv" &&
        !LooksLikeTable(std::string_view(reinterpret_cast<const char*>(buffer_.data()), got)))
      mime = "text/plain";
    if (!ExtensionListDecides(mime)) opinion.ext = MagicExtension("", mime);
    if (opinion.ext.empty()) {
      if (!Describe(MAGIC_EXTENSION, got, extensions, opinion)) return opinion;
      opinion.ext = MagicExtension(extensions, mime);
    }
    return opinion;
  }

 private:
  bool Describe(int flags, std::size_t size, std::string& out, Opinion& opinion) {
    const char* text = nullptr;
    if (magic_setflags(cookie_, flags) == 0) text = magic_buffer(cookie_, buffer_.data(), size);
    if (!text) {
      opinion.failed = true;
      opinion.error = magic_errno(cookie_);
      const char* message = magic_error(cookie_);
      opinion.message = message ? message : "";
      return false;
    }
    out = text;
    return true;
  }

  magic_t cookie_;
  std::vector<unsigned char> database_;  // what libmagic keeps pointers into, where it loaded from memory
  std::vector<unsigned char> buffer_;
};

#ifdef _WIN32
// Windows has no system database: the program carries Debian's magic.mgc as
// a resource (magic.rc), its size and then the database packed with zlib,
// and libmagic reads it unpacked in memory, so the .exe stands alone.
bool LoadDatabase(magic_t cookie, std::vector<unsigned char>& database, std::string& why) {
  HRSRC found = FindResourceW(nullptr, L"ORVIK_MAGIC_MGC", MAKEINTRESOURCEW(10));  // RT_RCDATA
  HGLOBAL loaded = found ? LoadResource(nullptr, found) : nullptr;
  const auto* packed = static_cast<const unsigned char*>(loaded ? LockResource(loaded) : nullptr);
  const DWORD packed_size = found ? SizeofResource(nullptr, found) : 0;
  if (!packed || packed_size < 8) {
    why = "the program carries no libmagic database";
    return false;
  }
  std::uint64_t size = 0;
  for (int i = 7; i >= 0; --i) size = size << 8 | packed[i];
  database.resize(static_cast<std::size_t>(size));
  uLongf unpacked = static_cast<uLongf>(size);
  if (uncompress(database.data(), &unpacked, packed + 8, packed_size - 8) != Z_OK || unpacked != size) {
    why = "the program's libmagic database is damaged";
    return false;
  }
  void* buffers[] = {database.data()};
  std::size_t sizes[] = {database.size()};
  return magic_load_buffers(cookie, buffers, sizes, 1) == 0;
}
#else
bool LoadDatabase(magic_t cookie, std::vector<unsigned char>&, std::string&) {
  return magic_load(cookie, nullptr) == 0;
}
#endif

}  // namespace

bool SecondOpinionAvailable() { return true; }

std::unique_ptr<SecondOpinion> OpenMagic(std::string& why) {
  magic_t cookie = magic_open(MAGIC_EXTENSION);
  if (!cookie) {
    why = std::strerror(errno);
    return nullptr;
  }
  // libmagic only ever sees the prefix that Ask hands it; it is told the same
  // bound, so that none of its own tests (which may reread or decompress)
  // reaches past it.
  const std::size_t bytes_max = kMagicBytes;
  std::vector<unsigned char> database;
  if (!LoadDatabase(cookie, database, why) || magic_setparam(cookie, MAGIC_PARAM_BYTES_MAX, &bytes_max) != 0) {
    const char* message = magic_error(cookie);
    if (why.empty()) why = message ? message : "no database";
    magic_close(cookie);
    return nullptr;
  }
  return std::make_unique<MagicOpinion>(cookie, std::move(database));
}

}  // namespace orvik
