// What orvik.rc puts into the program (this test program carries the same
// resources): the icon in every size, the pictures at every scale, the
// version, and the manifest's request for common controls 6.

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pictures.h"
#include "resource.h"
#include "version.h"

namespace orvik::win::test {
namespace {

TEST(Resources, IconInEverySize) {
  for (int size : {16, 32, 48, 64, 128, 256}) {
    HICON icon = static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), L"MAINICON", IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
    ASSERT_NE(icon, nullptr) << size;
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP bitmap{};
    GetObjectW(info.hbmColor, sizeof bitmap, &bitmap);
    EXPECT_EQ(bitmap.bmWidth, size);
    EXPECT_EQ(bitmap.bmBitsPixel, 32) << size;  // with alpha
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);
  }
}

TEST(Resources, PicturesDecodeAtTheirSizes) {
  // At 1x, 1.5x and 2x.
  const struct {
    int id;
    SIZE sizes[3];
  } kPictures[] = {
      {IDR_FLAG_DE, {{25, 16}, {38, 24}, {50, 32}}},
      {IDR_FLAG_UK, {{31, 16}, {47, 24}, {62, 32}}},
      {IDR_BADGE_SOCIAL, {{61, 23}, {92, 35}, {122, 46}}},
      {IDR_BADGE_BLOG, {{70, 26}, {105, 39}, {140, 52}}},
      {IDR_FOLDER, {{16, 16}, {24, 24}, {32, 32}}},
  };
  for (const auto& p : kPictures) {
    const ScaledPicture scaled = LoadScaledPicture(p.id);
    for (int i = 0; i < 3; ++i) {
      const Picture& picture = scaled.scales[i];
      ASSERT_TRUE(picture) << p.id << " scale " << i;
      EXPECT_EQ(picture.size.cx, p.sizes[i].cx) << p.id << " scale " << i;
      EXPECT_EQ(picture.size.cy, p.sizes[i].cy) << p.id << " scale " << i;
    }
  }
  // The social badge's corners are transparent, the flags opaque.
  const auto alpha_at = [](int id, int x, int y) {
    const Picture picture = LoadPicture(id);
    DIBSECTION dib{};
    GetObjectW(picture.bitmap, sizeof dib, &dib);
    const auto* row = static_cast<const BYTE*>(dib.dsBm.bmBits) + y * dib.dsBm.bmWidthBytes;
    return row[x * 4 + 3];
  };
  EXPECT_EQ(alpha_at(IDR_BADGE_SOCIAL, 0, 0), 0);
  EXPECT_EQ(alpha_at(IDR_FLAG_DE, 0, 0), 255);
  EXPECT_EQ(alpha_at(IDR_FLAG_UK, 30, 15), 255);
}

TEST(Resources, VersionFromTheBuild) {
  wchar_t path[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(nullptr, path, MAX_PATH), 0u);
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
  ASSERT_GT(size, 0u);
  std::vector<BYTE> data(size);
  ASSERT_TRUE(GetFileVersionInfoW(path, 0, size, data.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  const std::string version = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                              std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                              std::to_string(HIWORD(fixed->dwFileVersionLS));
  EXPECT_EQ(version, ORVIK_VERSION);
  wchar_t* text = nullptr;
  ASSERT_TRUE(VerQueryValueW(data.data(), L"\\StringFileInfo\\040904B0\\ProductVersion",
                             reinterpret_cast<void**>(&text), &length));
  EXPECT_EQ(std::wstring(text), std::wstring(ORVIK_VERSION, ORVIK_VERSION + sizeof ORVIK_VERSION - 1));
}

TEST(Resources, ManifestBringsCommonControls6) {
  // The controls of version 6 are what the manifest's dependency brings; a
  // button of theirs knows its ideal size, the system's older one does not.
  // (Wine's comctl32 reports version 5 from DllGetVersion either way.)
  HWND button = CreateWindowExW(0, L"BUTTON", L"Los", WS_POPUP | BS_PUSHBUTTON, 0, 0, 75, 25, nullptr,
                                nullptr, nullptr, nullptr);
  ASSERT_NE(button, nullptr);
  SIZE ideal{};
  EXPECT_TRUE(SendMessageW(button, BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&ideal)));
  EXPECT_GT(ideal.cx, 0);
  DestroyWindow(button);
}

}  // namespace
}  // namespace orvik::win::test
