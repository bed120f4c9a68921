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

// The libraries inside the programs that ask for credit, and their licences,
// as the About window shows them. The full licence texts travel with the
// Windows zip (licenses/); on Linux the system's own libmagic is used.
inline constexpr const char* kNoticesTitle = "Licences";
inline constexpr const char* kNotices =
    "Orvik's second opinion asks libmagic, the library of the file command "
    "(version 5.44 and its database of file types, as Debian 12 ships them). "
    "Copyright (c) Ian F. Darwin and others, maintained by Christos Zoulas; "
    "BSD-style licence.\n\n"
    "In the Windows programs libmagic finds patterns with TRE 0.8.0. "
    "Copyright (c) 2001-2009 Ville Laurikari; BSD licence (two clauses).\n\n"
    "Both licences allow use and redistribution with the copyright notice, the "
    "conditions and the disclaimer, which are in the licenses folder beside "
    "the Windows programs. The names of file types' extensions come from "
    "freedesktop.org's shared-mime-info database.";

// The mail link opened by the e-mail label.
inline std::string MailLink() { return std::string("mailto:") + kEmail; }

// The About window's credit line: the product name and the caption's credit.
inline std::string CreditLine() { return std::string("Orvik ") + kAuthorCredit; }

}  // namespace orvik::about
