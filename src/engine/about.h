// Facts about the product that every front end shows: version, credit and
// the About window's addresses. The labels show these same texts, so what
// the user reads is exactly what a click opens.
#pragma once

#include <string>

#include "version.h"

namespace orvik::about {

inline constexpr const char* kVersion = ORVIK_VERSION;
inline constexpr const char* kAuthorCredit = "by the " ORVIK_DEVELOPER;
// The window caption and the application title: "Orvik v2.0.1 - " and the credit.
inline constexpr const char* kProgramTitle = "Orvik v" ORVIK_VERSION " - by the " ORVIK_DEVELOPER;

inline constexpr const char* kEmail = ORVIK_EMAIL;
inline constexpr const char* kWebPage = ORVIK_HOMEPAGE;
inline constexpr const char* kSocialProfile = "https://twitter.com/orvik_app";
inline constexpr const char* kBlog = "https://orvik-app.blogspot.com";

// The mail link opened by the e-mail label.
inline std::string MailLink() { return std::string("mailto:") + kEmail; }

// The About window's credit line: the product name and the caption's credit.
inline std::string CreditLine() { return std::string("Orvik ") + kAuthorCredit; }

}  // namespace orvik::about
