// The Win32 layer on real folders: drive C: (the prefix's temporary folder
// under Wine) and, for moves across volumes, the folder that
// ORVIK_SECOND_VOLUME names (scripts/wine-run maps D: to /dev/shm for it).
#include <windows.h>
// After windows.h, which it builds on.
#include <winioctl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "catalogue.h"
#include "win32/native.h"
#include "win32_file.h"
#include "scratch.h"

namespace orvik::win32 {
namespace {

using test::MakeFolder;

// Gives the "\\?\" form for direct Win32 calls in these tests. A conversion that fails is recorded
// as a test failure, but the string is still returned as NativePath left it.
std::wstring Native(const std::string& path) {
  std::wstring native;
  EXPECT_EQ(NativePath(path, native), 0) << path;
  return native;
}

// Writes a new file through the layer under test: CreateNew, which refuses an existing path, then
// WriteAll, Flush and Close. It returns the first nonzero errno-style code, or 0, so tests can
// compare it with EEXIST, ENOENT or ENAMETOOLONG.
int Put(const std::string& path, const std::string& bytes) {
  File file;
  if (int err = CreateNew(path, file)) return err;
  if (int err = test::WriteAll(file, bytes.data(), bytes.size())) return err;
  if (int err = test::Flush(file)) return err;
  return file.Close();
}

// The whole file through OpenRead and ReadAt, or "<error N>".
std::string Get(const std::string& path) {
  // Reads only through OpenRead and test::ReadAt, so this also exercises reads at many offsets. A
  // failure is turned into a text that no file content in these tests matches.
  File file;
  if (int err = OpenRead(path, file)) return "<error " + std::to_string(err) + ">";
  std::string out;
  char buf[7];  // small, so reads at offsets are many
  // got starts at 1 so the loop is entered. Each read starts at out.size(), and the loop ends on
  // the first read that returns 0 bytes. For 1000 bytes that is 142 reads of 7, one of 6 and one
  // of 0.
  for (std::size_t got = 1; got > 0;) {
    if (int err = test::ReadAt(file, static_cast<std::int64_t>(out.size()), buf, sizeof buf, got))
      return "<error " + std::to_string(err) + ">";
    out.append(buf, got);
  }
  return out;
}

// Calls Win32 directly, not the layer under test. It is false both for a missing path and for a
// folder.
bool IsFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(Native(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The entries of a folder whose names end in ".chk" in any case, as the run
// picks its fragments from a listing.
int ListChk(const std::string& folder, std::vector<Entry>& entries) {
  // Clearing first means a reused vector holds only this listing, even when the listing fails.
  entries.clear();
  return ListFolder(folder, [&](std::string_view name, EntryKind kind) {
    // Takes the last four characters, or the whole name if it is shorter. "chk" stays "chk" and is
    // not taken, while ".chk" is taken.
    std::string tail(name.substr(name.size() - std::min<std::size_t>(name.size(), 4)));
    // The cast to unsigned char keeps the bytes of UTF-8 names out of std::tolower's undefined
    // negative range.
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (tail == ".chk") entries.push_back({std::string(name), kind});
  });
}

// Sorted by byte value, so comparisons do not depend on the order the listing returns.
std::vector<std::string> Names(const std::vector<Entry>& entries) {
  std::vector<std::string> names;
  for (const Entry& e : entries) names.push_back(e.name);
  std::sort(names.begin(), names.end());
  return names;
}

// Each test gets its own fresh temporary folder, dir_.
class Win32Files : public ::testing::Test {
 protected:
  test::TempDir dir_;
};

// ---- texts and reasons

TEST(Win32Paths, NativeFormOfAbsolutePaths) {
  struct Case {
    const char* in;
    const wchar_t* out;
  };
  const Case cases[] = {
      {"C:\\x\\FILE0001.CHK", L"\\\\?\\C:\\x\\FILE0001.CHK"},
      {"C:/x/FILE0001.CHK", L"\\\\?\\C:\\x\\FILE0001.CHK"},
      {"Z:\\x\\\\FILE0001.CHK", L"\\\\?\\Z:\\x\\FILE0001.CHK"},
      {"Z:\\x//\\FILE0001.CHK", L"\\\\?\\Z:\\x\\FILE0001.CHK"},
      {"Z:\\x\\", L"\\\\?\\Z:\\x"},
      {"C:\\", L"\\\\?\\C:\\"},
      {"C:/", L"\\\\?\\C:\\"},
      {"C:\\a\\..\\b\\.\\F.CHK", L"\\\\?\\C:\\b\\F.CHK"},
      {"C:\\..\\..\\F.CHK", L"\\\\?\\C:\\F.CHK"},
      // Device names and trailing dots and blanks are names like any other.
      {"C:\\x\\NUL.CHK", L"\\\\?\\C:\\x\\NUL.CHK"},
      {"C:\\x\\CON", L"\\\\?\\C:\\x\\CON"},
      {"C:\\x\\FILE. ", L"\\\\?\\C:\\x\\FILE. "},
      {"C:\\Fundst\xC3\xBC" "cke\\A.CHK", L"\\\\?\\C:\\Fundst\u00FCcke\\A.CHK"},
      {"\\\\server\\share\\x\\A.CHK", L"\\\\?\\UNC\\server\\share\\x\\A.CHK"},
      {"//server/share/", L"\\\\?\\UNC\\server\\share\\"},
      // Already native: taken as it is.
      {"\\\\?\\C:\\x\\..\\A.CHK", L"\\\\?\\C:\\x\\..\\A.CHK"},
      // A device path names the same object as its "\\?\" form, which keeps
      // every name exact where Windows would trim "FILE. " to "FILE".
      {"\\\\.\\NUL", L"\\\\?\\NUL"},
      {"\\\\.\\C:\\x\\..\\FILE. ", L"\\\\?\\C:\\FILE. "},
      {"//./C:/x//A.CHK", L"\\\\?\\C:\\x\\A.CHK"},
      {"\\\\.\\C:\\", L"\\\\?\\C:\\"},
      {"\\\\.\\C:", L"\\\\?\\C:"},  // the volume, not its root folder
      {"\\\\.\\C:\\..\\..\\A.CHK", L"\\\\?\\C:\\A.CHK"},
      {"\\\\.\\UNC\\server\\share\\x\\A.CHK", L"\\\\?\\UNC\\server\\share\\x\\A.CHK"},
  };
  // Every case must convert with 0 and give exactly the expected wide text, separators and "\\?\"
  // prefix included.
  for (const Case& c : cases) {
    std::wstring native;
    EXPECT_EQ(NativePath(c.in, native), 0) << c.in;
    EXPECT_EQ(native, c.out) << c.in;
  }
}

TEST(Win32Paths, RelativePathsStartAtTheCurrentFolder) {
  wchar_t cwd[4096];
  ASSERT_GT(GetCurrentDirectoryW(4096, cwd), 0u);
  const std::string base = WideToUtf8(cwd);
  // "sub\.." cancels out, so this must be the current folder's FOUND.000.
  EXPECT_EQ(Native("sub/../FOUND.000\\A.CHK"), Native(base + "\\FOUND.000\\A.CHK"));
  // A leading backslash means the root of the current folder's drive. base.substr(0, 2) is that
  // drive, e.g. "C:".
  EXPECT_EQ(Native("\\FOUND.000\\A.CHK"), Native(base.substr(0, 2) + "\\FOUND.000\\A.CHK"));
  // "C:A.CHK" is drive-relative. Because the process's current folder is on that drive, it
  // resolves inside that folder.
  const std::wstring drive_relative = Native(base.substr(0, 2) + "A.CHK");
  EXPECT_EQ(drive_relative, Native(base + "\\A.CHK"));
}

// C: and `names` names of `length` letters each.
std::string LongPath(int names, std::size_t length) {
  // The length is 2 + names × (length + 1). For example, 150 × 200 gives 30,152, and 170 × 200
  // gives 34,172.
  std::string path = "C:";
  for (int i = 0; i < names; ++i) path += "\\" + std::string(length, 'a');
  return path;
}

TEST(Win32Paths, RefusedTexts) {
  const std::string name255(255, 'n');
  std::wstring native;
  // A single name of 255 characters is accepted, and one more character is refused in the cases
  // below.
  EXPECT_EQ(NativePath("C:\\x\\" + name255, native), 0);
  // 4 for "\\?\", 5 for "C:\x\", and 255 for the name.
  EXPECT_EQ(native.size(), 4 + 5 + 255u);
  EXPECT_EQ(NativePath(LongPath(150, 200), native), 0);  // 30,152 characters
  struct Case {
    std::string in;
    int err;
  };
  const Case cases[] = {
      {"", ENOENT},
      {"C:\\x\\" + name255 + "m", ENAMETOOLONG},
      {"C:\\" + name255 + "m\\A.CHK", ENAMETOOLONG},
      {LongPath(170, 200), ENAMETOOLONG},  // names of 200, 34,000 in all
      {"C:\\x\\\xC3", EILSEQ},                // cut short
      {"C:\\x\\\xC0\x80", EILSEQ},            // overlong NUL
      {"C:\\x\\\xE0\x80\xAF", EILSEQ},        // overlong "/"
      {"C:\\x\\\xF4\x90\x80\x80", EILSEQ},    // past U+10FFFF
      {"C:\\x\\\xFF", EILSEQ},
      {std::string("C:\\x\0y", 6), EINVAL},   // a NUL would cut the name
      {"\\\\server", ENOENT},
  };
  // Only the 40-character prefix is printed, because some inputs run to tens of thousands of
  // characters.
  for (const Case& c : cases) EXPECT_EQ(NativePath(c.in, native), c.err) << c.in.substr(0, 40);
}

// What GetFullPathNameW itself makes of a typed path.
std::string WindowsFullPath(const std::string& typed) {
  std::wstring wide;
  // The marker contains letters that no resolved path here has, so a non-UTF-8 input can never
  // compare equal by accident.
  if (Utf8ToWide(typed, wide) != 0) return "<not UTF-8>";
  // 32768 wide characters holds any path GetFullPathNameW can return here.
  std::wstring full(32768, L'\0');
  const DWORD n = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  // On success, n counts the characters without the terminator. On failure it is 0, and the result
  // is empty.
  full.resize(n);
  return WideToUtf8(full);
}

TEST(Win32Paths, TypedFoldersAreResolvedAsWindowsResolvesThem) {
  struct Case {
    std::string typed;
    std::string resolved;
    bool as_windows;  // what GetFullPathNameW says too
  };
  const Case cases[] = {
      {"C:\\FOUND.000", "C:\\FOUND.000", true},
      {"C:\\FOUND.000.", "C:\\FOUND.000", true},
      {"C:\\FOUND.000. . ", "C:\\FOUND.000", true},
      {"C:\\FOUND.000 ", "C:\\FOUND.000", true},
      {"C:/FOUND.000/", "C:\\FOUND.000\\", true},
      {"C:\\\\x//y\\.\\z\\..\\FOUND.000", "C:\\x\\y\\FOUND.000", true},
      {"C:\\..\\..\\FOUND.000", "C:\\FOUND.000", true},
      {"C:\\x\\FOUND.000\\..", "C:\\x", true},
      // A name before a separator loses one dot, and no blank.
      {"C:\\x.\\FOUND.000", "C:\\x\\FOUND.000", true},
      {"C:\\x..\\FOUND.000", "C:\\x.\\FOUND.000", true},
      {"C:\\x \\FOUND.000", "C:\\x \\FOUND.000", true},
      {"C:\\x\\FOUND.000 \\", "C:\\x\\FOUND.000 \\", true},
      {"C:\\x\\...", "C:\\x\\", true},
      {"C:\\Fundst\xC3\xBC" "cke.", "C:\\Fundst\xC3\xBC" "cke", true},
      {"C:/", "C:\\", true},
      {"\\\\server\\share\\x.", "\\\\server\\share\\x", true},
      {"//server/share/x/../FOUND.000", "\\\\server\\share\\FOUND.000", true},
      {"\\\\.\\C:\\x\\..\\FOUND.000.", "\\\\.\\C:\\FOUND.000", true},
      {"//./C:/FOUND.000/", "\\\\.\\C:\\FOUND.000\\", true},
      // Where Orvik differs: "C:" is the drive's root, as JoinPath reads
      // it; no name is a device; ".." stops at a device path's drive.
      {"C:", "C:\\", false},
      {"C:\\x\\CON", "C:\\x\\CON", false},
      {"C:\\x\\NUL.CHK", "C:\\x\\NUL.CHK", false},
      {"\\\\.\\C:\\..\\FOUND.000", "\\\\.\\C:\\FOUND.000", false},
      // Exactly as typed: "\\?\" paths, and texts that name no path.
      {"\\\\?\\C:\\x.\\FOUND.000/..", "\\\\?\\C:\\x.\\FOUND.000/..", false},
      {"\\\\?\\C:\\FOUND.000. ", "\\\\?\\C:\\FOUND.000. ", false},
      {"C:\\x\\\xFF", "C:\\x\\\xFF", false},
      {std::string("C:\\x\0y", 6), std::string("C:\\x\0y", 6), false},
      {"", "", false},
  };
  // Every case is checked against NormalizePath. Cases marked as_windows must also match Windows'
  // own resolution, so both agree there.
  for (const Case& c : cases) {
    EXPECT_EQ(NormalizePath(c.typed), c.resolved) << c.typed;
    if (c.as_windows) {
      EXPECT_EQ(WindowsFullPath(c.typed), c.resolved) << c.typed;
    }
  }

  // Relative forms start at the current folder, of the process or of a drive.
  for (const char* typed : {"FOUND.000.", "sub\\..\\FOUND.000 ", "./FOUND.000/", "\\FOUND.000"})
    EXPECT_EQ(NormalizePath(typed), WindowsFullPath(typed)) << typed;
  // The first two characters of the current folder, its drive letter and colon.
  const std::string drive = test::CurrentFolder().substr(0, 2);
  // The drive-relative form "C:FOUND.000" must resolve as Windows resolves it.
  EXPECT_EQ(NormalizePath(drive + "FOUND.000"), WindowsFullPath(drive + "FOUND.000"));
  // A trailing "\." adds nothing and is dropped.
  EXPECT_EQ(NormalizePath(test::CurrentFolder() + "\\."), test::CurrentFolder());
}

TEST(Win32Paths, SplitCutsWhereJoinJoins) {
  struct Case {
    std::string path, folder, name;
  };
  const Case cases[] = {
      {"C:\\x\\A.CHK", "C:\\x", "A.CHK"},
      {"C:/x/A.CHK", "C:/x", "A.CHK"},
      {"C:\\A.CHK", "C:\\", "A.CHK"},
      {"C:A.CHK", "C:", "A.CHK"},
      {"C:\\x\\", "C:\\x", ""},
      {"\\A.CHK", "\\", "A.CHK"},
      {"A.CHK", ".", "A.CHK"},
      {"\\\\server\\share\\A.CHK", "\\\\server\\share\\", "A.CHK"},
      {"\\\\server\\share\\x\\A.CHK", "\\\\server\\share\\x", "A.CHK"},
      {"\\\\?\\D:\\A.CHK", "\\\\?\\D:\\", "A.CHK"},
      {"\\\\?\\D:\\x\\A.CHK", "\\\\?\\D:\\x", "A.CHK"},
      {"\\\\?\\D:\\x/A.CHK", "\\\\?\\D:\\", "x/A.CHK"},  // "/" is no separator there
      {"\\\\?\\UNC\\server\\share\\A.CHK", "\\\\?\\UNC\\server\\share\\", "A.CHK"},
      {"\\\\.\\D:\\A.CHK", "\\\\.\\D:\\", "A.CHK"},
      {"//./D:/A.CHK", "//./D:/", "A.CHK"},
  };
  // The folder part keeps the text as given, "/" separators included, so a join can reproduce it.
  for (const Case& c : cases) {
    const PathParts parts = SplitPath(c.path);
    EXPECT_EQ(parts.folder, c.folder) << c.path;
    EXPECT_EQ(parts.name, c.name) << c.path;
  }
  // A name joined to any folder comes back, with a folder where the same
  // name is the same file.
  for (const char* folder : {"C:", "C:\\", "C:/", "C:\\x", "C:\\x\\", "\\\\?\\C:", "\\\\?\\C:\\x",
                             "\\\\.\\C:", "\\\\.\\C:\\x\\", "\\\\server\\share", "\\\\?\\UNC\\server\\share\\x"}) {
    // Round trip: whatever folder a name is joined to, splitting must give the name back.
    const PathParts parts = SplitPath(JoinPath(folder, "A.CHK"));
    EXPECT_EQ(parts.name, "A.CHK") << folder;
    // Native forms are compared because the split folder's text can differ from the one given. For
    // example, "C:" joins to "C:\A.CHK", which splits to "C:\".
    EXPECT_EQ(Native(JoinPath(parts.folder, "B.CHK")), Native(JoinPath(folder, "B.CHK"))) << folder;
  }
}

TEST(Win32Paths, JoinAddsOneSeparatorWhereNoneIs) {
  EXPECT_EQ(JoinPath("C:\\FOUND.000", "A.CHK"), "C:\\FOUND.000\\A.CHK");
  EXPECT_EQ(JoinPath("C:\\FOUND.000\\", "A.CHK"), "C:\\FOUND.000\\A.CHK");
  EXPECT_EQ(JoinPath("C:/FOUND.000/", "A.CHK"), "C:/FOUND.000/A.CHK");
  EXPECT_EQ(JoinPath("C:\\", "A.CHK"), "C:\\A.CHK");
  // "C:" gets a backslash, so the result names the root and not the drive-relative "C:A.CHK".
  EXPECT_EQ(JoinPath("C:", "A.CHK"), "C:\\A.CHK");
  // An empty folder gives the bare name, with no separator in front.
  EXPECT_EQ(JoinPath("", "A.CHK"), "A.CHK");
  // A doubled separator stays in the text and counts once on the disk.
  EXPECT_EQ(JoinPath("Z:\\x\\\\", "A.CHK"), "Z:\\x\\\\A.CHK");
  // The doubled backslash kept in the text collapses in the native form.
  EXPECT_EQ(Native(JoinPath("Z:\\x\\\\", "A.CHK")), L"\\\\?\\Z:\\x\\A.CHK");
  // In a "\\?\" path "/" belongs to a name.
  EXPECT_EQ(JoinPath("\\\\?\\C:\\x", "A.CHK"), "\\\\?\\C:\\x\\A.CHK");
  EXPECT_EQ(JoinPath("\\\\?\\C:", "A.CHK"), "\\\\?\\C:\\A.CHK");
  // Here "/" is part of a name, so a backslash is still added after it.
  EXPECT_EQ(JoinPath("\\\\?\\C:\\x/", "A.CHK"), "\\\\?\\C:\\x/\\A.CHK");
}

TEST(Win32Text, Utf8AndUtf16BothWays) {
  struct Case {
    const char* utf8;
    const wchar_t* utf16;
  };
  const Case cases[] = {
      {"FILE0001.CHK", L"FILE0001.CHK"},
      {"Gr\xC3\xB6\xC3\x9F" "e \xC3\xA4\xC3\xBC", L"Gr\u00F6\u00DFe \u00E4\u00FC"},
      {"\xE2\x82\xAC", L"\u20AC"},
      {"\xF0\x9F\x93\x81", L"\U0001F4C1"},  // a surrogate pair
      // Unpaired surrogates, which NTFS names may hold, travel as WTF-8.
      {"a\xED\xA0\x80" "b", L"a\xD800" "b"},
      {"\xED\xBF\xBF", L"\xDFFF"},
  };
  for (const Case& c : cases) {
    std::wstring wide;
    EXPECT_EQ(Utf8ToWide(c.utf8, wide), 0) << c.utf8;
    EXPECT_EQ(wide, c.utf16) << c.utf8;
    // The reverse direction must give back the exact bytes, including the three-byte form of a
    // lone surrogate.
    EXPECT_EQ(WideToUtf8(c.utf16), c.utf8);
  }
}

TEST(Win32Errors, EachWindowsErrorHasTheReasonTheLogNames) {
  const std::pair<DWORD, int> cases[] = {
      {ERROR_SUCCESS, 0},
      {ERROR_FILE_NOT_FOUND, ENOENT},
      {ERROR_PATH_NOT_FOUND, ENOENT},
      {ERROR_ACCESS_DENIED, EACCES},
      {ERROR_SHARING_VIOLATION, EACCES},
      {ERROR_LOCK_VIOLATION, EACCES},
      {ERROR_FILE_EXISTS, EEXIST},
      {ERROR_ALREADY_EXISTS, EEXIST},
      {ERROR_DISK_FULL, ENOSPC},
      {ERROR_HANDLE_DISK_FULL, ENOSPC},
      {ERROR_WRITE_PROTECT, EROFS},
      {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG},
      {ERROR_FILE_TOO_LARGE, EFBIG},
      {ERROR_NOT_SAME_DEVICE, EXDEV},
      {ERROR_CRC, EIO},
      {ERROR_DIRECTORY, ENOTDIR},
      {ERROR_NOT_READY, kWindowsErrorBase + 21},
      {ERROR_UNRECOGNIZED_VOLUME, kWindowsErrorBase + 1005},
  };
  // Mapped codes give their errno value. Unmapped ones give kWindowsErrorBase plus the Windows
  // code, e.g. ERROR_NOT_READY (21) gives kWindowsErrorBase + 21.
  for (const auto& [error, err] : cases) EXPECT_EQ(ErrnoFromWin32(error), err) << error;
}

TEST(Win32Errors, AnUnknownWindowsErrorIsNamedWithItsNumber) {
  // Language is a global read by FailureLine. It is saved and restored so the other tests keep
  // theirs.
  const int saved = Language;
  Language = 0;
  // FailureLine recovers the Windows number 21 from the offset code and names it in the text of
  // Language 0.
  EXPECT_EQ(FailureLine(FailedOp::Move, "A.CHK", ErrnoFromWin32(ERROR_NOT_READY)),
            " !! Verschieben fehlgeschlagen: A.CHK (Windows-Fehler 21)");
  Language = 1;
  EXPECT_EQ(FailureLine(FailedOp::Copy, "A.CHK", ErrnoFromWin32(ERROR_NOT_READY)),
            " !! Copy failed: A.CHK (Windows error 21)");
  EXPECT_EQ(FailureLine(FailedOp::Copy, "A.CHK", ErrnoFromWin32(ERROR_FILE_TOO_LARGE)),
            " !! Copy failed: A.CHK (file too large)");
  Language = saved;
}

// ---- files

TEST_F(Win32Files, WrittenBytesReadBackAtEveryOffset) {
  std::string bytes;
  // Byte values wrap modulo 256. Since 7 is odd, the first 256 values of i × 7 cover every byte
  // value.
  for (int i = 0; i < 1000; ++i) bytes += static_cast<char>(i * 7);
  const std::string path = dir_ / "FILE0001.CHK";
  ASSERT_EQ(Put(path, bytes), 0);
  EXPECT_EQ(Get(path), bytes);

  File file;
  ASSERT_EQ(OpenRead(path, file), 0);
  std::int64_t size = -1;
  EXPECT_EQ(test::SizeOf(file, size), 0);
  EXPECT_EQ(size, 1000);
  char buf[16];
  // got is preset to a value no read here returns, so a ReadAt that failed to set it would show.
  std::size_t got = 99;
  // 996 + 16 runs past 1000, so only 4 bytes come back, with no error.
  EXPECT_EQ(test::ReadAt(file, 996, buf, sizeof buf, got), 0);
  EXPECT_EQ(got, 4u);  // short read at the end
  EXPECT_EQ(std::string(buf, 4), bytes.substr(996));
  EXPECT_EQ(test::ReadAt(file, 1000, buf, sizeof buf, got), 0);
  EXPECT_EQ(got, 0u);
  // An offset far beyond the end, 1 TiB, is still no error, just 0 bytes.
  EXPECT_EQ(test::ReadAt(file, std::int64_t{1} << 40, buf, sizeof buf, got), 0);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(test::ReadAt(file, -1, buf, sizeof buf, got), EINVAL);
  EXPECT_EQ(file.Close(), 0);
  // After Close the handle is gone, and a read reports EBADF. A second Close still returns 0.
  EXPECT_EQ(test::ReadAt(file, 0, buf, sizeof buf, got), EBADF);
  EXPECT_EQ(file.Close(), 0);
}

TEST_F(Win32Files, OffsetsBeyondFourGibibytes) {
  // A sparse file of 4 GiB + 16 with a mark after 4 GiB: 32-bit offsets
  // would read the wrong bytes.
  const std::string path = dir_ / "BIG.CHK";
  HANDLE h = CreateFileW(Native(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The mark's offset is 4 GiB + 3, whose low 32 bits are 3 and high 32 bits are 1.
  const std::int64_t at = (std::int64_t{4} << 30) + 3;
  LARGE_INTEGER end;
  // at + 13 makes the size 4 GiB + 16, with 9 bytes after the 4-byte mark.
  end.QuadPart = at + 13;
  DWORD sparse_bytes = 0;
  // The result is not checked. Whether the file can be sized at all is decided on the next line,
  // and a failure leads to the skip below.
  DeviceIoControl(h, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &sparse_bytes, nullptr);
  const bool sized = SetFilePointerEx(h, end, nullptr, FILE_BEGIN) && SetEndOfFile(h);
  OVERLAPPED ov{};
  // OVERLAPPED takes the offset in two 32-bit halves: 3 in Offset and 1 in OffsetHigh.
  ov.Offset = static_cast<DWORD>(at);
  ov.OffsetHigh = static_cast<DWORD>(at >> 32);
  DWORD done = 0;
  const bool written = sized && WriteFile(h, "MARK", 4, &done, &ov) && done == 4;
  CloseHandle(h);
  if (!written) GTEST_SKIP() << "no room for a sparse 4 GiB file here";

  File file;
  ASSERT_EQ(OpenRead(path, file), 0);
  std::int64_t size = 0;
  EXPECT_EQ(test::SizeOf(file, size), 0);
  EXPECT_EQ(size, at + 13);
  char buf[8] = {};
  std::size_t got = 0;
  // The read starts 2 before the mark, so the 8 bytes are 2 zeros, "MARK", and 2 zeros. The zeros
  // come from the unwritten sparse range.
  EXPECT_EQ(test::ReadAt(file, at - 2, buf, sizeof buf, got), 0);
  EXPECT_EQ(got, 8u);
  EXPECT_EQ(std::string(buf, 8), std::string("\0\0MARK\0\0", 8));
  // Offset 3 has the same low 32 bits as the mark's offset. A reader that kept only those bits
  // would find "MARK" here instead of zeros.
  EXPECT_EQ(test::ReadAt(file, 3, buf, 4, got), 0);  // the same low 32 bits, 4 GiB earlier
  EXPECT_EQ(std::string(buf, 4), std::string(4, '\0'));
}

TEST_F(Win32Files, CreateNewNeverTouchesWhatIsThere) {
  const std::string path = dir_ / "A.CHK.jpg";
  ASSERT_EQ(Put(path, "first"), 0);
  File file;
  // The existing file is neither opened nor truncated, and file stays closed.
  EXPECT_EQ(CreateNew(path, file), EEXIST);
  EXPECT_FALSE(file.is_open());
  EXPECT_EQ(Get(path), "first");
  ASSERT_TRUE(MakeFolder(dir_ / "SUB"));
  // A folder in the way also counts as existing.
  EXPECT_EQ(CreateNew(dir_ / "SUB", file), EEXIST);
  // A missing parent folder is not created.
  EXPECT_EQ(CreateNew(dir_ / "missing\\A.CHK", file), ENOENT);
}

// A temporary being written is read by another run's cleanup (to find out
// whether its writer is alive) and renamed into place while still open;
// no one else may write into it meanwhile.
TEST_F(Win32Files, FileBeingWrittenCanBeReadAndRenamedButNotWrittenByOthers) {
  const std::string path = dir_ / ".orvik-1-0.tmp";
  File writer;
  // writer keeps this handle open until near the end of the test.
  ASSERT_EQ(CreateNew(path, writer), 0);
  ASSERT_EQ(test::WriteAll(writer, "abc", 3), 0);

  File reader;
  EXPECT_EQ(OpenRead(path, reader), 0) << "another run's cleanup must be able to look at it";
  reader.Close();
  // This handle asks to share everything. Its refusal, with ERROR_SHARING_VIOLATION, shows that
  // writer's open did not allow other writers.
  const HANDLE second_writer = CreateFileW(Native(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_EQ(second_writer, INVALID_HANDLE_VALUE) << "a second writer got in";
  if (second_writer != INVALID_HANDLE_VALUE) CloseHandle(second_writer);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));

  // The rename succeeds while writer still holds its handle.
  EXPECT_EQ(MoveNoReplace(path, dir_ / "A.CHK.jpg"), 0) << "placing it while open";
  // Bytes written through the old handle land in the renamed file, giving "abcdef".
  ASSERT_EQ(test::WriteAll(writer, "def", 3), 0);
  ASSERT_EQ(writer.Close(), 0);
  EXPECT_EQ(Get(dir_ / "A.CHK.jpg"), "abcdef");
}

TEST_F(Win32Files, OpenReadTakesRegularFilesOnly) {
  ASSERT_TRUE(MakeFolder(dir_ / "DIR.CHK"));
  File file;
  // A trailing backslash does not make a folder open as a file.
  EXPECT_EQ(OpenRead(dir_ / "DIR.CHK", file), EISDIR);
  EXPECT_EQ(OpenRead(dir_ / "DIR.CHK\\", file), EISDIR);
  EXPECT_EQ(OpenRead("\\\\.\\NUL", file), EINVAL);   // a device
  EXPECT_EQ(OpenRead(dir_ / "missing.CHK", file), ENOENT);
  EXPECT_EQ(OpenRead(dir_ / "missing\\A.CHK", file), ENOENT);
  // None of the failed opens left the File open.
  EXPECT_FALSE(file.is_open());
}

TEST_F(Win32Files, DeviceNamesAreFilesLikeAnyOther) {
  // Without "\\?\" these would open the null device, the console, a serial port.
  for (const char* name : {"NUL.CHK", "CON.CHK", "aux.chk", "COM1.CHK", "LPT1", "PRN.CHK.jpg"}) {
    SCOPED_TRACE(name);
    const std::string path = dir_ / name;
    // Each file holds its own name, so a read shows which file was actually opened.
    ASSERT_EQ(Put(path, name), 0);
    EXPECT_TRUE(IsFile(path));
    EXPECT_EQ(Get(path), name);
  }
  std::vector<Entry> entries;
  ASSERT_EQ(ListChk(dir_.path(), entries), 0);
  // LPT1 and PRN.CHK.jpg do not end in ".chk". Byte order puts the upper-case names before
  // "aux.chk".
  EXPECT_EQ(Names(entries), (std::vector<std::string>{"COM1.CHK", "CON.CHK", "NUL.CHK", "aux.chk"}));
  // CON.CHK exists as a plain file here, so the move is refused without replacing it.
  EXPECT_EQ(MoveNoReplace(dir_ / "NUL.CHK", dir_ / "CON.CHK"), EEXIST);
  EXPECT_EQ(MoveNoReplace(dir_ / "NUL.CHK", dir_ / "NUL.CHK.txt"), 0);
  EXPECT_EQ(Get(dir_ / "NUL.CHK.txt"), "NUL.CHK");
  EXPECT_EQ(Delete(dir_ / "CON.CHK"), 0);
  EXPECT_FALSE(IsFile(dir_ / "CON.CHK"));
}

TEST_F(Win32Files, NonAsciiNamesListOpenAndMove) {
  const std::string folder = dir_ / "Fundst\xC3\xBC" "cke \xC3\x84\xC3\x96\xC3\x9C";
  ASSERT_TRUE(MakeFolder(folder));
  // The last name is a four-byte UTF-8 character, which becomes a surrogate pair in UTF-16.
  const std::string names[] = {"Gr\xC3\xB6\xC3\x9F" "e.CHK", "\xC3\xA4\xC3\xB6\xC3\xBC.chk",
                               "\xF0\x9F\x93\x81.CHK"};
  for (const std::string& name : names) ASSERT_EQ(Put(JoinPath(folder, name), name), 0) << name;
  std::vector<Entry> entries;
  ASSERT_EQ(ListChk(folder, entries), 0);
  std::vector<std::string> expected(std::begin(names), std::end(names));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Names(entries), expected);
  for (const Entry& e : entries) {
    // Each listed name, as the listing gives it, must open the file that holds that name.
    EXPECT_EQ(Get(JoinPath(folder, e.name)), e.name);  // a listed name opens again
    EXPECT_EQ(MoveNoReplace(JoinPath(folder, e.name), JoinPath(dir_.path(), e.name + ".jpg")), 0);
  }
  EXPECT_EQ(Get(dir_ / ("Gr\xC3\xB6\xC3\x9F" "e.CHK.jpg")), "Gr\xC3\xB6\xC3\x9F" "e.CHK");
}

// Names as a listing gives them, trailing dots and blanks included, open as
// themselves in a folder of every spelling a user may type: Windows itself
// would trim them where a path is not "\\?\".
TEST_F(Win32Files, ListedNamesWithTrailingDotsOpenInEveryFolderSpelling) {
  const std::string folder = dir_ / "FOUND.000";
  ASSERT_TRUE(MakeFolder(folder));
  // These four names differ only in trailing dots and blanks, and each is a file of its own.
  const std::vector<std::string> names{"FILE", "FILE ", "FILE.", "FILE. "};
  for (const std::string& name : names) ASSERT_EQ(Put(JoinPath(folder, name), name), 0) << name;
  std::string slashed = folder;
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  // The spellings include trailing dots, "/" separators, "." steps, and the "\\?\" and "\\.\"
  // prefixes. Each must resolve to the same folder.
  for (const std::string& typed : {folder, folder + ".", folder + ".\\", slashed + "/./", "\\\\?\\" + folder,
                                   "\\\\.\\" + folder, "\\\\.\\" + folder + ".\\"}) {
    SCOPED_TRACE(typed);
    const std::string resolved = NormalizePath(typed);
    std::vector<std::string> listed;
    // The resolved folder must list all four names unchanged.
    ASSERT_EQ(ListFolder(resolved, [&](std::string_view name, EntryKind) { listed.emplace_back(name); }), 0);
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, names);
    // Each name joined to the resolved folder must open its own file, not a trimmed one.
    for (const std::string& name : listed) EXPECT_EQ(Get(JoinPath(resolved, name)), name);
  }
}

TEST_F(Win32Files, PathsLongerThan260Characters) {
  std::string folder = dir_.path();
  for (int depth = 0; depth < 4; ++depth) {
    // Four levels of 100 characters put the folder well past 400 characters.
    folder = JoinPath(folder, std::string(100, static_cast<char>('a' + depth)));
    ASSERT_TRUE(MakeFolder(folder)) << folder.size();
  }
  // 251 + 4 = 255 characters, so a single added character is too many.
  const std::string name = std::string(251, 'n') + ".CHK";  // 255, the most a name may have
  const std::string path = JoinPath(folder, name);
  ASSERT_GT(path.size(), 600u);
  ASSERT_EQ(Put(path, "deep"), 0);
  std::vector<Entry> entries;
  // A trailing "/" on a long folder path is accepted.
  ASSERT_EQ(ListChk(folder + "/", entries), 0);
  EXPECT_EQ(Names(entries), std::vector<std::string>{name});
  EXPECT_EQ(Get(path), "deep");
  File file;
  // "m" + name is 256 characters.
  EXPECT_EQ(CreateNew(JoinPath(folder, "m" + name), file), ENAMETOOLONG);
  // name + ".jpg" is 259 characters. The move fails, and the source stays for the next line.
  EXPECT_EQ(MoveNoReplace(path, JoinPath(folder, name + ".jpg")), ENAMETOOLONG);
  EXPECT_EQ(MoveNoReplace(path, JoinPath(folder, "A.CHK.jpg")), 0);
  EXPECT_EQ(Delete(JoinPath(folder, "A.CHK.jpg")), 0);
}

TEST_F(Win32Files, MoveNeverReplaces) {
  ASSERT_EQ(Put(dir_ / "A.CHK", "fragment"), 0);
  ASSERT_EQ(Put(dir_ / "A.CHK.jpg", "earlier"), 0);
  // EEXIST, and both files keep their contents, as checked next.
  EXPECT_EQ(MoveNoReplace(dir_ / "A.CHK", dir_ / "A.CHK.jpg"), EEXIST);
  EXPECT_EQ(Get(dir_ / "A.CHK"), "fragment");
  EXPECT_EQ(Get(dir_ / "A.CHK.jpg"), "earlier");
  ASSERT_TRUE(MakeFolder(dir_ / "B.CHK.jpg"));
  // A folder as target is refused. Only that it fails is checked, not which code it gives.
  EXPECT_NE(MoveNoReplace(dir_ / "A.CHK", dir_ / "B.CHK.jpg"), 0);
  // A missing target folder is not created.
  EXPECT_EQ(MoveNoReplace(dir_ / "A.CHK", dir_ / "missing\\A.CHK.jpg"), ENOENT);
  // A missing source is ENOENT too.
  EXPECT_EQ(MoveNoReplace(dir_ / "gone.CHK", dir_ / "gone.CHK.jpg"), ENOENT);
  EXPECT_EQ(Get(dir_ / "A.CHK"), "fragment");

  ASSERT_TRUE(MakeFolder(dir_ / "out"));
  // A "/" inside the target text works like a backslash.
  EXPECT_EQ(MoveNoReplace(dir_ / "A.CHK", dir_ / "out/A.CHK.jpg"), 0);
  EXPECT_FALSE(IsFile(dir_ / "A.CHK"));
  EXPECT_EQ(Get(dir_ / "out\\A.CHK.jpg"), "fragment");
  EXPECT_EQ(Delete(dir_ / "out\\A.CHK.jpg"), 0);
  // A second delete of the same file reports ENOENT.
  EXPECT_EQ(Delete(dir_ / "out\\A.CHK.jpg"), ENOENT);
}

TEST_F(Win32Files, KindsAndReadOnlyFiles) {
  ASSERT_EQ(Put(dir_ / "A.CHK", "fragment"), 0);
  ASSERT_TRUE(MakeFolder(dir_ / "B.CHK"));
  // Preset to a kind neither check expects, so a KindOf that left it unset would fail.
  EntryKind kind = EntryKind::kReparsePoint;
  EXPECT_EQ(test::KindOf(dir_ / "A.CHK", kind), 0);
  EXPECT_EQ(kind, EntryKind::kFile);
  EXPECT_EQ(test::KindOf(dir_ / "B.CHK/", kind), 0);
  EXPECT_EQ(kind, EntryKind::kFolder);
  EXPECT_EQ(test::KindOf(dir_ / "C.CHK", kind), ENOENT);
  // Delete removes files only, and a folder gives EACCES.
  EXPECT_EQ(Delete(dir_ / "B.CHK"), EACCES);  // a folder is no file to delete

  // Unlike on POSIX systems, a read-only file cannot be deleted; it can be
  // renamed. A move across volumes of one fails at its last step.
  ASSERT_TRUE(SetFileAttributesW(Native(dir_ / "A.CHK").c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(Delete(dir_ / "A.CHK"), EACCES);
  EXPECT_EQ(Get(dir_ / "A.CHK"), "fragment");
  // The read-only file can still be renamed on the same volume.
  EXPECT_EQ(MoveNoReplace(dir_ / "A.CHK", dir_ / "A.CHK.jpg"), 0);
}

TEST_F(Win32Files, MoveToAnotherVolumeIsReportedAndChangesNothing) {
  // The test needs a folder on another volume, named by this variable, and skips when it is unset
  // or empty.
  const char* second = std::getenv("ORVIK_SECOND_VOLUME");
  if (!second || !*second)
    GTEST_SKIP() << "ORVIK_SECOND_VOLUME names no folder on another volume (scripts/wine-run sets D:\\)";
  ASSERT_NE(GetFileAttributesW(Native(second).c_str()), INVALID_FILE_ATTRIBUTES) << second;
  test::TempDir other(second);
  ASSERT_EQ(Put(dir_ / "A.CHK", "fragment"), 0);
  // A move across volumes is refused with EXDEV. The source stays, and no target file is left
  // behind.
  EXPECT_EQ(MoveNoReplace(dir_ / "A.CHK", other / "A.CHK.jpg"), EXDEV);
  EXPECT_EQ(Get(dir_ / "A.CHK"), "fragment");
  EXPECT_FALSE(IsFile(other / "A.CHK.jpg"));
  // What the caller does instead: write the copy there, flush, remove here.
  ASSERT_EQ(Put(other / "A.CHK.jpg", Get(dir_ / "A.CHK")), 0);
  EXPECT_EQ(Delete(dir_ / "A.CHK"), 0);
  EXPECT_EQ(Get(other / "A.CHK.jpg"), "fragment");
}

TEST_F(Win32Files, ListingFindsEveryKindOfChkEntryByItsLongName) {
  // Only names ending in ".chk" in any case qualify. "chk", "d.chkx" and "longer name.chkdata" do
  // not.
  for (const char* name : {"a.chk", "B.CHK", "c.Chk", "FILE0001.CHK", "d.chkx", "e.txt", "chk",
                           "longer name.chkdata", ".chk"})
    ASSERT_EQ(Put(dir_ / name, "x"), 0) << name;
  // Hidden, system and read-only marks do not keep B.CHK out of the listing.
  ASSERT_TRUE(SetFileAttributesW(Native(dir_ / "B.CHK").c_str(),
                                 FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(MakeFolder(dir_ / "FOLDER.CHK"));
  std::vector<Entry> entries;
  ASSERT_EQ(ListChk(dir_.path(), entries), 0);
  // Byte order: "." comes before upper case, and upper case before lower case.
  EXPECT_EQ(Names(entries), (std::vector<std::string>{".chk", "B.CHK", "FILE0001.CHK", "FOLDER.CHK",
                                                      "a.chk", "c.Chk"}));
  for (const Entry& e : entries)
    EXPECT_EQ(e.kind, e.name == "FOLDER.CHK" ? EntryKind::kFolder : EntryKind::kFile) << e.name;

  // The folder text in every spelling users type.
  std::vector<Entry> again;
  for (std::string spelling : {dir_.path() + "\\", dir_.path() + "/", dir_.path() + "\\\\"}) {
    // Only the first three characters change, e.g. "C:\" becomes "C:/". The rest keeps its
    // backslashes.
    std::replace(spelling.begin(), spelling.begin() + 3, '\\', '/');  // "C:/..."
    EXPECT_EQ(ListChk(spelling, again), 0) << spelling;
    EXPECT_EQ(Names(again), Names(entries)) << spelling;
  }
}

TEST_F(Win32Files, ListingOfADriveLetterIsItsRoot) {
  // Files are joined as "C:" + "\\" + name, so the listing must read C:'s
  // root too, not the current folder of C:.
  ASSERT_EQ(Put(dir_ / "A.CHK", "x"), 0);
  // The process's current folder is changed below and put back once the listings are made.
  wchar_t saved[4096];
  ASSERT_GT(GetCurrentDirectoryW(4096, saved), 0u);
  std::wstring plain;
  ASSERT_EQ(Utf8ToWide(dir_.path(), plain), 0);
  ASSERT_TRUE(SetCurrentDirectoryW(plain.c_str()));
  std::vector<Entry> here, root;
  EXPECT_EQ(ListChk(".", here), 0);
  // An empty text is ENOENT and is not read as the current folder. ListChk has already cleared
  // here, hence the listing again on the next line.
  EXPECT_EQ(ListChk("", here), ENOENT);
  EXPECT_EQ(ListChk(".", here), 0);
  // The drive letter alone lists the root, which this test expects to hold no ".chk" entries.
  // A.CHK sits only in the current folder.
  EXPECT_EQ(ListChk(dir_.path().substr(0, 2), root), 0);
  SetCurrentDirectoryW(saved);
  EXPECT_EQ(Names(here), std::vector<std::string>{"A.CHK"});
  EXPECT_TRUE(root.empty());
}

TEST_F(Win32Files, ListingOfMissingEmptyAndNonFolders) {
  // A stale entry must be gone after a successful listing of the empty folder.
  std::vector<Entry> entries{{"stale", EntryKind::kFile}};
  EXPECT_EQ(ListChk(dir_.path(), entries), 0);
  EXPECT_TRUE(entries.empty());
  EXPECT_EQ(ListChk(dir_ / "missing", entries), ENOENT);
  EXPECT_EQ(ListChk(dir_ / "missing\\deeper", entries), ENOENT);
  ASSERT_EQ(Put(dir_ / "A.CHK", "x"), 0);
  // Listing a file reports ENOTDIR, not an empty listing.
  EXPECT_EQ(ListChk(dir_ / "A.CHK", entries), ENOTDIR);
  // Q: is taken to be a drive that does not exist.
  EXPECT_EQ(ListChk("Q:\\", entries), ENOENT);  // no such drive
}

TEST_F(Win32Files, LinksAreNeverFollowed) {
  ASSERT_EQ(Put(dir_ / "target.bin", "secret"), 0);
  const std::wstring link = Native(dir_ / "LINK.CHK");
  // The flag lets a user without the privilege create the link where Windows allows it.
  const bool made =
      CreateSymbolicLinkW(link.c_str(), Native(dir_ / "target.bin").c_str(),
                          SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
  if (!made) GTEST_SKIP() << "no right to make symbolic links here (error " << GetLastError() << ")";
  // A link that does not exist after creation means the refusal cannot be tested, so the test
  // skips.
  if (GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES)
    GTEST_SKIP() << "CreateSymbolicLinkW reported success and made nothing (Wine does so), "
                    "so refusing links cannot be tested here";
  File file;
  // Opening the link is refused, and target.bin's bytes are never read through it.
  EXPECT_EQ(OpenRead(dir_ / "LINK.CHK", file), EINVAL);
  std::vector<Entry> entries;
  ASSERT_EQ(ListChk(dir_.path(), entries), 0);
  // target.bin does not end in ".chk", so LINK.CHK is the only entry.
  ASSERT_EQ(entries.size(), 1u);
  // The link is reported as a reparse point, not as the file it points to.
  EXPECT_EQ(entries[0].kind, EntryKind::kReparsePoint);
}

}  // namespace
}  // namespace orvik::win32
