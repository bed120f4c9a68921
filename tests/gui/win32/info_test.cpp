// The About window as a user drives it: clicks on links and badges, Ok, the
// close box, showing it again. Links go to a recording opener instead of the
// shell.

#include <windowsx.h>

#include "about.h"
#include "harness.h"
#include "links.h"

namespace orvik::win::test {
namespace {

using Lines = std::vector<std::string>;

// Runs `during` inside frmInfo->ShowModal once the window is up; returns
// ShowModal's result. A window still open after `during` is closed, and the
// test fails.
int ShowModalWhile(const std::function<void()>& during) {
  Later([during] {
    during();
    if (frmInfo->Modal()) {
      ADD_FAILURE() << "still open when done";
      Click(InfoControl(*frmInfo, "Button1"));
    }
  });
  return frmInfo->ShowModal(nullptr);
}

// A press and release at a point of the control, as the mouse makes them.
void MouseClick(HWND control, POINT release) {
  SendMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  SendMessageW(control, WM_LBUTTONUP, 0, MAKELPARAM(release.x, release.y));
}
void MouseClick(HWND control) { MouseClick(control, {2, 2}); }

// Every text the window shows, to compare across showings and languages.
Lines Texts() {
  Lines all{TextOf(frmInfo->hwnd())};
  for (const ControlName& c : kInfoControls) all.push_back(std::string(c.name) + "=" + TextOf(InfoControl(*frmInfo, c.name)));
  return all;
}

class AboutWindow : public testing::Test {
 protected:
  void SetUp() override {
    asked_.clear();
    before_ = SetLinkOpener([this](const std::wstring& address) {
      asked_.push_back(Utf8(address));
      return true;
    });
    orvik::Language = 0;
  }
  void TearDown() override { SetLinkOpener(before_); }
  Lines asked_;
  LinkOpener before_;
};

TEST_F(AboutWindow, TextsAndPlaces) {
  HWND h = frmInfo->hwnd();
  EXPECT_FALSE(IsWindowVisible(h));  // created hidden
  EXPECT_EQ(TextOf(h), "Info...");
  EXPECT_NE(SendMessageW(h, WM_GETICON, ICON_SMALL, 0), 0);  // the program's icon
  RECT client;
  GetClientRect(h, &client);
  EXPECT_EQ(client.right, S(h, 264));
  EXPECT_EQ(client.bottom, S(h, 333));
  const struct {
    const char* name;
    int x, y, width, height;  // labels: the corner only, they fit their text
    std::string text;
  } kRows[] = {
      {"Label1", 25, 16, 0, 0, "Orvik"},
      {"Label2", 48, 48, 0, 0, "Version 2.0.1"},
      {"Label3", 25, 80, 0, 0, orvik::about::CreditLine()},
      {"Label4", 25, 104, 0, 0, "E-Mail: "},
      {"Label6", 72, 105, 0, 0, orvik::about::kEmail},
      {"Label5", 25, 120, 0, 0, "Web: "},
      {"Label7", 72, 120, 0, 0, orvik::about::kWebPage},
      {"Bevel1", 8, 136, 248, 18, ""},
      {"Label10", 26, 165, 0, 0, "Be informed about updates:"},
      {"SpeedButton1", 24, 192, 64, 24, ""},
      {"Label8", 104, 200, 0, 0, "Follow me on twitter"},
      {"SpeedButton2", 25, 232, 71, 28, ""},
      {"Label9", 104, 240, 0, 0, "Read my blog"},
      {"Bevel2", 8, 264, 248, 18, ""},
      {"Button1", 176, 296, 75, 25, "Ok"},
      {"Label11", 25, 302, 0, 0, "Licences"},
  };
  for (const auto& row : kRows) {
    HWND control = InfoControl(*frmInfo, row.name);
    EXPECT_EQ(GetParent(control), h) << row.name;
    EXPECT_EQ(TextOf(control), row.text) << row.name;
    const RECT got = Geometry(control);
    EXPECT_EQ(got.left, S(h, row.x)) << row.name;
    EXPECT_EQ(got.top, S(h, row.y)) << row.name;
    if (row.width) {
      EXPECT_EQ(got.right - got.left, S(h, row.width)) << row.name;
      EXPECT_EQ(got.bottom - got.top, S(h, row.height)) << row.name;
    } else {
      // The label's size is its text's in its font: nothing is cut off.
      HDC dc = GetDC(control);
      HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
      const std::wstring text = Wide(row.text);
      SIZE extent{};
      GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
      SelectObject(dc, old);
      ReleaseDC(control, dc);
      EXPECT_EQ(got.right - got.left, extent.cx) << row.name;
      EXPECT_EQ(got.bottom - got.top, extent.cy) << row.name;
    }
  }
  // The title in Arial, bold, 27 pixels high.
  LOGFONTW title{};
  GetObjectW(reinterpret_cast<HGDIOBJ>(SendMessageW(InfoControl(*frmInfo, "Label1"), WM_GETFONT, 0, 0)),
             sizeof title, &title);
  EXPECT_EQ(std::wstring(title.lfFaceName), L"Arial");
  EXPECT_EQ(title.lfWeight, FW_BOLD);
  EXPECT_EQ(title.lfHeight, -S(h, 27));

  // Sizeable, but nothing moves or stretches with the window.
  const RECT ok = Geometry(InfoControl(*frmInfo, "Button1"));
  RECT frame;
  GetWindowRect(h, &frame);
  SetWindowPos(h, nullptr, 0, 0, S(h, 400), S(h, 500), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_TRUE(GetWindowLongW(h, GWL_STYLE) & WS_THICKFRAME);
  const RECT after = Geometry(InfoControl(*frmInfo, "Button1"));
  EXPECT_TRUE(EqualRect(&ok, &after));
  SetWindowPos(h, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

struct Link {
  const char* control;
  std::string address;  // empty: opens nothing
};

class AboutLinks : public AboutWindow, public testing::WithParamInterface<Link> {};

TEST_P(AboutLinks, EachClickOpensItsAddressAndTheWindowStays) {
  const Link& link = GetParam();
  const Lines expected = link.address.empty() ? Lines{} : Lines{link.address, link.address, link.address};
  Lines before, after;
  bool open_after_clicks = false;
  const int result = ShowModalWhile([&] {
    before = Texts();
    HWND control = InfoControl(*frmInfo, link.control);
    for (int i = 0; i < 3; ++i) {
      if (std::string_view(link.control).starts_with("SpeedButton"))
        Click(control);
      else
        MouseClick(control);
    }
    // A press that is released off the control is no click.
    RECT rect;
    GetClientRect(control, &rect);
    MouseClick(control, {rect.right + 5, rect.bottom + 5});
    open_after_clicks = frmInfo->Modal() && IsWindowVisible(frmInfo->hwnd());
    after = Texts();
    Click(InfoControl(*frmInfo, "Button1"));
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_TRUE(open_after_clicks);
  EXPECT_EQ(after, before);
  EXPECT_EQ(asked_, expected);
}

INSTANTIATE_TEST_SUITE_P(
    , AboutLinks,
    testing::Values(Link{"Label6", orvik::about::MailLink()}, Link{"Label7", orvik::about::kWebPage},
                    Link{"SpeedButton1", orvik::about::kSocialProfile},
                    Link{"Label8", orvik::about::kSocialProfile}, Link{"SpeedButton2", orvik::about::kBlog},
                    Link{"Label9", orvik::about::kBlog},
                    // Plain labels and the picture-free parts open nothing.
                    Link{"Label1", ""}, Link{"Label2", ""}, Link{"Label3", ""}, Link{"Label4", ""},
                    Link{"Label5", ""}, Link{"Label10", ""}, Link{"Bevel1", ""}, Link{"Bevel2", ""}),
    [](const auto& info) { return std::string(info.param.control); });

TEST_F(AboutWindow, ShownAddressesAreTheOpenedOnes) {
  ShowModalWhile([] {
    MouseClick(InfoControl(*frmInfo, "Label6"));
    MouseClick(InfoControl(*frmInfo, "Label7"));
    Click(InfoControl(*frmInfo, "Button1"));
  });
  EXPECT_EQ(asked_, (Lines{"mailto:" + TextOf(InfoControl(*frmInfo, "Label6")),
                           TextOf(InfoControl(*frmInfo, "Label7"))}));
}

TEST_F(AboutWindow, LinksLookLikeLinks) {
  // The hand pointer over the links only.
  for (const ControlName& c : kInfoControls) {
    HWND control = InfoControl(*frmInfo, c.name);
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    SendMessageW(control, WM_SETCURSOR, reinterpret_cast<WPARAM>(control), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    const bool hand = GetCursor() == LoadCursorW(nullptr, IDC_HAND);
    const bool link = c.name == "Label6" || c.name == "Label7" || c.name == "Label8" || c.name == "Label9" ||
                      c.name == "Label11";
    EXPECT_EQ(hand, link) << c.name;
  }
}

TEST_F(AboutWindow, OkEndsTheModalShowingAndTheNextIsCentredAgain) {
  HWND owner = CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100,
                               nullptr, nullptr, nullptr, nullptr);
  const auto centred = [] {
    RECT frame;
    GetWindowRect(frmInfo->hwnd(), &frame);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(frmInfo->hwnd(), MONITOR_DEFAULTTOPRIMARY), &monitor);
    const int dx = (frame.left + frame.right) / 2 - (monitor.rcWork.left + monitor.rcWork.right) / 2;
    const int dy = (frame.top + frame.bottom) / 2 - (monitor.rcWork.top + monitor.rcWork.bottom) / 2;
    // Wholly inside the work area too, at any DPI the screen has.
    RECT inside;
    const bool within = IntersectRect(&inside, &frame, &monitor.rcWork) && EqualRect(&inside, &frame);
    return within && std::abs(dx) <= 1 && std::abs(dy) <= 1;
  };
  for (int showing = 0; showing < 2; ++showing) {
    bool was_modal = false, owner_disabled = false, was_centred = false;
    Later([&] {
      was_modal = frmInfo->Modal() && IsWindowVisible(frmInfo->hwnd());
      owner_disabled = !IsWindowEnabled(owner);
      was_centred = centred();
      // Moved away while open: the next showing is centred again.
      SetWindowPos(frmInfo->hwnd(), nullptr, 3, 7, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
      Click(InfoControl(*frmInfo, "Button1"));
    });
    EXPECT_EQ(frmInfo->ShowModal(owner), IDCANCEL);
    EXPECT_TRUE(was_modal) << showing;
    EXPECT_TRUE(owner_disabled) << showing;
    EXPECT_TRUE(was_centred) << showing;
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_FALSE(IsWindowVisible(frmInfo->hwnd()));
  }
  DestroyWindow(owner);
  EXPECT_TRUE(asked_.empty());
}

TEST_F(AboutWindow, CloseBoxAndEscActLikeOk) {
  EXPECT_EQ(ShowModalWhile([] { SendMessageW(frmInfo->hwnd(), WM_CLOSE, 0, 0); }), IDCANCEL);
  EXPECT_FALSE(IsWindowVisible(frmInfo->hwnd()));
  EXPECT_TRUE(IsWindow(frmInfo->hwnd()));  // hidden, never destroyed
  EXPECT_EQ(ShowModalWhile([] {
              MSG escape{InfoControl(*frmInfo, "Button1"), WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
              PreTranslate(escape);
            }),
            IDCANCEL);
  EXPECT_FALSE(IsWindowVisible(frmInfo->hwnd()));
}

TEST_F(AboutWindow, OnlyOkTakesTheFocus) {
  ShowModalWhile([] {
    HWND ok = InfoControl(*frmInfo, "Button1");
    EXPECT_EQ(GetFocus(), ok);
    for (WPARAM key : {VK_TAB, VK_TAB}) {
      MSG tab{GetFocus(), WM_KEYDOWN, key, 0, 0, {}};
      PreTranslate(tab);
      EXPECT_EQ(GetFocus(), ok);
    }
    Click(InfoControl(*frmInfo, "SpeedButton1"));
    MouseClick(InfoControl(*frmInfo, "Label7"));
    EXPECT_EQ(GetFocus(), ok);
    Click(ok);
  });
  EXPECT_EQ(GetNextDlgTabItem(frmInfo->hwnd(), nullptr, FALSE), InfoControl(*frmInfo, "Button1"));
}

TEST_F(AboutWindow, EnglishWhateverTheLanguage) {
  const Lines english = Texts();
  EXPECT_EQ(english.back(), "Button1=Ok");
  for (int language : {1, 0}) {
    TestMain main;
    ASSERT_TRUE(main.Create());
    orvik::Language = language == 1 ? 0 : 1;
    Click(MainControl(main, language == 1 ? "SpeedButton2" : "SpeedButton1"));
    ASSERT_EQ(orvik::Language, language);
    EXPECT_EQ(ShowModalWhile([&] {
                EXPECT_EQ(Texts(), english);
                Click(InfoControl(*frmInfo, "Button1"));
              }),
              IDCANCEL);
  }
}

TEST_F(AboutWindow, TheShellOpenerIsAskedWithTheAddressAsIs) {
  // The recorder stands in for ShellExecuteW; an empty address never reaches it.
  EXPECT_FALSE(OpenLink(""));
  EXPECT_TRUE(OpenLink("https://example.org/\xC3\xA4"));
  EXPECT_EQ(asked_, Lines{"https://example.org/\xC3\xA4"});
}

}  // namespace
}  // namespace orvik::win::test
