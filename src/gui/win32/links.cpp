#include "links.h"

#include <windows.h>
#include <shellapi.h>

#include <utility>

#include "text.h"

namespace orvik::win {

namespace {

bool ShellOpen(const std::wstring& address) {
  // No owner, no parameters, no folder: the shell's default handler for the
  // address (browser, mail program) does the rest.
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  return result > 32;
}

LinkOpener& Current() {
  static LinkOpener opener = ShellOpen;
  return opener;
}

}  // namespace

LinkOpener SetLinkOpener(LinkOpener opener) {
  return std::exchange(Current(), opener ? std::move(opener) : LinkOpener(ShellOpen));
}

bool OpenLink(const std::string& address) {
  if (address.empty()) return false;
  return Current()(Wide(address));
}

}  // namespace orvik::win
