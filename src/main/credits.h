#pragma once
// Who made Orvik: shown in the window caption and the About window.
inline constexpr const char* kAuthorCredit = "by the Orvik team";
