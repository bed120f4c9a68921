#pragma once
// Where the About window points and whom it credits. The labels show these
// same texts, so what the user reads is exactly what a click opens.

#include <string>

#include "../main/credits.h"

namespace orvik::info {

inline constexpr const char* kEmail = "orvik@orvik.dev";
inline constexpr const char* kWebPage = "https://orvik.dev";
inline constexpr const char* kSocialProfile = "https://twitter.com/orvik_app";
inline constexpr const char* kBlog = "https://orvik-app.blogspot.com";

// The mail link opened by the e-mail label.
inline std::string MailLink() { return std::string("mailto:") + kEmail; }

// Label3: the product name followed by the credit the caption also uses.
inline std::string CreditLine() { return std::string("Orvik ") + kAuthorCredit; }

}  // namespace orvik::info
