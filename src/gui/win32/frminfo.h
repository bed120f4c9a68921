// The About window: product, version, credit, four links and the licences. English only;
// it does not follow the interface language.
#pragma once

#include <windows.h>

#include "controls.h"
#include "info_form.h"
#include "window.h"

namespace orvik::win {

class TfrmInfo : public Window, public orvik::gui::InfoForm {
 public:
  TfrmInfo() = default;
  ~TfrmInfo() override;

  // Builds the window, hidden, owned by `owner` if given.
  bool Create(HWND owner = nullptr);
  // Shows the window at the centre of the screen over `owner`, which takes
  // no input meanwhile, and returns when it is closed: IDCANCEL, the result
  // of every way of closing it.
  int ShowModal(HWND owner);
  bool Modal() const { return modal_; }

  // Handlers; the links' ones are InfoForm's.
  void Button1Click();

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam) override;
  void OpenLink(const std::string& address) override;
  void ShowNotices(std::string_view title, std::string_view text) override;

 private:
  void ApplyDpi(UINT dpi);
  int S(int pixels) const { return Scale(pixels, dpi_); }

  UINT dpi_ = 96;
  HFONT font_ = nullptr;
  HFONT title_font_ = nullptr;
  Label labels_[11];  // Label1 .. Label11
  Bevel bevel1_;
  Bevel bevel2_;
  SpeedButton social_badge_;
  SpeedButton blog_badge_;
  HWND button1_ = nullptr;
  bool modal_ = false;
};

// The one About window; start-up creates it hidden.
extern TfrmInfo* frmInfo;

}  // namespace orvik::win
