// Opening the About window's links with the user's browser or mail program.
#pragma once

#include <functional>
#include <string>

namespace orvik::win {

// Hands an address to the shell's "open" (ShellExecuteW); true when it took
// it. Tests put a recorder in its place. Returns the opener it replaces.
using LinkOpener = std::function<bool(const std::wstring& address)>;
LinkOpener SetLinkOpener(LinkOpener opener);

// Opens a UTF-8 address through the current opener. An empty address opens
// nothing and fails.
bool OpenLink(const std::string& address);

}  // namespace orvik::win
