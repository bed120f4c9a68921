// The picture buttons of both windows at the window's DPI: each shows the
// picture drawn for that DPI, pixel for pixel, and follows the window when
// it is told of another DPI (WM_DPICHANGED).

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "harness.h"
#include "pictures.h"
#include "resource.h"

namespace orvik::win::test {
namespace {

// The scale drawn for 96, 144 and 192 DPI (0, 1, 2 times IDR_SCALE_STEP
// above the 1x picture); -1 for DPIs no picture is drawn for.
int ScaleFor(UINT dpi) {
  switch (dpi) {
    case 96: return 0;
    case 144: return 1;
    case 192: return 2;
    default: return -1;
  }
}

TEST(Pictures, NearestScaleForTheDpi) {
  const ScaledPicture flag = LoadScaledPicture(IDR_FLAG_DE);
  ASSERT_TRUE(flag);
  const struct {
    UINT dpi;
    int scale;
  } kCases[] = {
      {72, 0},  {96, 0},  {120, 0},  // halfway: the smaller
      {121, 1}, {144, 1}, {168, 1},  //
      {169, 2}, {192, 2}, {288, 2},  // above 2x: the largest there is
  };
  for (const auto& c : kCases) EXPECT_EQ(flag.For(c.dpi).bitmap, flag.scales[c.scale].bitmap) << c.dpi;
}

// What `control` paints (WM_PRINTCLIENT), as 32-bit pixels, top row first.
struct Rendering {
  LONG width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
};

Rendering Render(HWND control) {
  RECT client;
  GetClientRect(control, &client);
  Rendering shown{client.right, client.bottom, {}};
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = shown.width;
  info.bmiHeader.biHeight = -shown.height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap) return shown;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  SendMessageW(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
  GdiFlush();
  const auto* first = static_cast<const std::uint32_t*>(bits);
  shown.pixels.assign(first, first + shown.width * shown.height);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bitmap);
  return shown;
}

// Whether every opaque pixel of `picture` appears unchanged, all at one
// offset, in `shown`; the others blend with the button's face.
bool Shows(const Rendering& shown, const Picture& picture) {
  DIBSECTION dib{};
  if (!picture || !GetObjectW(picture.bitmap, sizeof dib, &dib)) return false;
  const auto* pixels = static_cast<const std::uint32_t*>(dib.dsBm.bmBits);  // BGRA, premultiplied, top-down
  const LONG width = picture.size.cx, height = picture.size.cy;
  for (LONG y = 0; y + height <= shown.height; ++y)
    for (LONG x = 0; x + width <= shown.width; ++x) {
      bool same = true;
      for (LONG py = 0; same && py < height; ++py)
        for (LONG px = 0; same && px < width; ++px) {
          const std::uint32_t p = pixels[py * width + px];
          same = (p >> 24) < 255 || ((shown.pixels[(y + py) * shown.width + x + px] ^ p) & 0xFFFFFF) == 0;
        }
      if (same) return true;
    }
  return false;
}

struct Button {
  HWND hwnd;
  int picture;  // the 1x resource
  const char* name;
};

std::vector<Button> MainButtons(const TfrmMain& w) {
  return {{MainControl(w, "SpeedButton1"), IDR_FLAG_DE, "German flag"},
          {MainControl(w, "SpeedButton2"), IDR_FLAG_UK, "UK flag"},
          {FindDescendant(MainControl(w, "DirectoryEdit1"), kFieldButton), IDR_FOLDER, "source folder"},
          {FindDescendant(MainControl(w, "DirectoryEdit2"), kFieldButton), IDR_FOLDER, "output folder"}};
}

std::vector<Button> InfoButtons() {
  return {{InfoControl(*frmInfo, "SpeedButton1"), IDR_BADGE_SOCIAL, "social badge"},
          {InfoControl(*frmInfo, "SpeedButton2"), IDR_BADGE_BLOG, "blog badge"}};
}

// Each button shows the picture drawn for `dpi`, at the size of the 1x one
// scaled to `dpi`.
void ExpectPicturesFor(const std::vector<Button>& buttons, UINT dpi) {
  const int scale = ScaleFor(dpi);
  ASSERT_GE(scale, 0) << dpi;
  for (const Button& button : buttons) {
    const Picture one = LoadPicture(button.picture);
    const Picture drawn = LoadPicture(button.picture + scale * IDR_SCALE_STEP);
    ASSERT_TRUE(one && drawn) << button.name;
    EXPECT_EQ(drawn.size.cx, Scale(one.size.cx, dpi)) << button.name;
    EXPECT_EQ(drawn.size.cy, Scale(one.size.cy, dpi)) << button.name;
    EXPECT_TRUE(Shows(Render(button.hwnd), drawn)) << button.name << " at " << dpi << " DPI";
  }
}

// What Windows sends a window that has moved to a screen of another DPI;
// here the window stays where it is.
void MoveToDpi(HWND window, UINT dpi) {
  RECT rect;
  GetWindowRect(window, &rect);
  SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&rect));
}

TEST(PictureButtons, ShowThePicturesDrawnForTheWindowsDpi) {
  TestMain w;
  ASSERT_TRUE(w.Create());
  w.Show();
  const UINT dpi = DpiOf(w.hwnd());
  if (ScaleFor(dpi) < 0) GTEST_SKIP() << "no pictures drawn for " << dpi << " DPI";
  ExpectPicturesFor(MainButtons(w), dpi);
  ExpectPicturesFor(InfoButtons(), DpiOf(frmInfo->hwnd()));
}

TEST(PictureButtons, FollowTheWindowToAnotherDpi) {
  TestMain w;
  ASSERT_TRUE(w.Create());
  w.Show();
  for (const UINT dpi : {144u, 192u, 96u}) {
    MoveToDpi(w.hwnd(), dpi);
    ExpectPicturesFor(MainButtons(w), dpi);
    MoveToDpi(frmInfo->hwnd(), dpi);
    ExpectPicturesFor(InfoButtons(), dpi);
  }
  // The About window lives on for the other tests, at the screen's DPI.
  MoveToDpi(frmInfo->hwnd(), DpiOf(frmInfo->hwnd()));
}

}  // namespace
}  // namespace orvik::win::test
