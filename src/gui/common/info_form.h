// The About window's logic both windows share: what its labels say and what
// a click on a link or badge opens. Each toolkit lays the window out, opens
// links and shows the notices its own way.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace orvik::gui {

// The texts of Label1 to Label11, in that order. English in every language:
// the window does not follow the switch. The links show what they open.
std::array<std::string, 11> InfoLabelTexts();

class InfoForm {
 public:
  virtual ~InfoForm() = default;

  // Handlers. Label8 and Label9, beside the badges, share the badges' ones.
  void Label6Click();        // the mail address
  void Label7Click();        // the web page
  void SpeedButton1Click();  // the social profile
  void SpeedButton2Click();  // the blog
  void Label11Click();       // the licences of the libraries inside

 protected:
  // Hands an address to the system's browser or mail program; whether one
  // took it is of no concern to the window, which stays open either way.
  virtual void OpenLink(const std::string& address) = 0;
  // Shows a text over the window until the user closes it.
  virtual void ShowNotices(std::string_view title, std::string_view text) = 0;
};

}  // namespace orvik::gui
