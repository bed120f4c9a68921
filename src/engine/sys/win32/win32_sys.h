// The native layer over Win32, on the calls of native.h.
//
// Windows has no files without a name, so a copy is written to a named
// temporary, locked (LockFileEx) while it is written. Handles that read
// share reading, writing and deleting, and a file being written shares
// reading and deleting: a temporary stays renameable while open, and
// another run's cleanup can open and lock it to find out whether its writer
// is still alive, but no one else can write into it.
#pragma once

#include "sys.h"

namespace orvik {

class Win32Sys : public Sys {
 public:
  int Stat(const std::string& path, bool follow_links, FileInfo& info) override;
  int StatOpen(Handle h, FileInfo& info) override;
  int ListFolder(const std::string& dir,
                 const std::function<void(std::string_view name)>& each) override;
  int OpenRead(const std::string& path, Handle& h) override;
  int CreateNew(const std::string& path, Handle& h) override;
  int CreateUnnamed(const std::string& dir, Handle& h) override;
  int NameUnnamed(Handle h, const std::string& path) override;
  int Read(Handle h, std::int64_t offset, void* buf, std::size_t n, std::size_t& got) override;
  int Write(Handle h, const void* buf, std::size_t n, std::size_t& written) override;
  int Flush(Handle h) override;
  int Close(Handle h) override;
  int TryLock(Handle h) override;
  int Rename(const std::string& from, const std::string& to, bool replace) override;
  int Link(const std::string& from, const std::string& to) override;
  int Remove(const std::string& path) override;
  int MakeFolder(const std::string& path) override;
  int FlushFolder(const std::string& dir) override;
  int MarkOutput(const std::string& path, const FileInfo& fragment) override;
  std::string ProcessTag() override;
};

}  // namespace orvik
