/*
 * Fills the About window's labels and maps its link clicks to the addresses they open, leaving the
 * toolkit-specific work to the overridden virtuals.
 */
#include "info_form.h"

#include "about.h"
#include "texts.h"

namespace orvik::gui {

std::array<std::string, 11> InfoLabelTexts() {
  // Fixed at language 1 instead of the global Language, so the labels stay English after a switch.
  const auto english = [](Text text) { return std::string(Tr(text, 1)); };
  return {
      english(Text::AboutProduct), english(Text::AboutVersion), about::CreditLine(),
      english(Text::AboutEmail),   english(Text::AboutWeb),     about::kEmail,
      about::kWebPage,             english(Text::AboutFollow),  english(Text::AboutBlog),
      english(Text::AboutUpdates), about::kNoticesTitle,
  };
}

// The mail label opens the mail link built by about::MailLink, not the bare address that Label6's
// text shows.
void InfoForm::Label6Click() { OpenLink(about::MailLink()); }
void InfoForm::Label7Click() { OpenLink(about::kWebPage); }
void InfoForm::SpeedButton1Click() { OpenLink(about::kSocialProfile); }
void InfoForm::SpeedButton2Click() { OpenLink(about::kBlog); }
void InfoForm::Label11Click() { ShowNotices(about::kNoticesTitle, about::kNotices); }

}  // namespace orvik::gui
