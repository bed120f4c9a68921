// The shared label control keeps fitting its text: whatever changes after it
// was first fitted (text, font, own look), its size is its text's extent in
// the font it draws with, so nothing is cut off.

#include "controls.h"
#include "harness.h"

#include <ostream>

namespace orvik::win::test {
namespace {

// The extent of `label`'s text, one line, in the font it reports.
SIZE Extent(HWND label) {
  const std::wstring text = Wide(TextOf(label));
  HDC dc = GetDC(label);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(label, WM_GETFONT, 0, 0)));
  SIZE extent{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
  SelectObject(dc, old);
  ReleaseDC(label, dc);
  return extent;
}

HFONT Font(int height, int weight) {
  return CreateFontW(-height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"Arial");
}

struct Change {
  const char* name;
  void (*act)(Label& label, HFONT big);
};

void PrintTo(const Change& c, std::ostream* out) { *out << c.name; }

class LabelFits : public testing::TestWithParam<Change> {};

TEST_P(LabelFits, AfterAChangeMadeOnceFitted) {
  HWND parent = CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW, 0, 0, 600, 200, nullptr, nullptr,
                                nullptr, nullptr);
  ASSERT_TRUE(parent);
  HFONT small = Font(11, FW_NORMAL), big = Font(30, FW_BOLD);
  Label label;
  ASSERT_TRUE(label.Create(parent, 100, true));
  SetWindowPos(label.hwnd(), nullptr, 7, 9, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  SendMessageW(label.hwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(small), FALSE);
  SetText(label.hwnd(), "Follow me");
  label.FitToText();

  GetParam().act(label, big);

  const RECT got = Geometry(label.hwnd());
  const SIZE extent = Extent(label.hwnd());
  EXPECT_EQ(got.left, 7);
  EXPECT_EQ(got.top, 9);
  EXPECT_EQ(got.right - got.left, extent.cx) << TextOf(label.hwnd());
  EXPECT_EQ(got.bottom - got.top, extent.cy);
  DestroyWindow(parent);
  DeleteObject(small);
  DeleteObject(big);
}

INSTANTIATE_TEST_SUITE_P(
    , LabelFits,
    testing::Values(Change{"Nothing", [](Label&, HFONT) {}},
                    Change{"LongerText", [](Label& l, HFONT) { SetText(l.hwnd(), "Follow me on twitter"); }},
                    Change{"LargerFont",
                           [](Label& l, HFONT big) {
                             SendMessageW(l.hwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(big), TRUE);
                           }},
                    Change{"OwnLook", [](Label& l, HFONT big) { l.SetLook(big, RGB(0, 0, 0)); }},
                    Change{"FontThenText",
                           [](Label& l, HFONT big) {
                             SendMessageW(l.hwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(big), TRUE);
                             SetText(l.hwnd(), "Follow me on twitter");
                           }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvik::win::test
