#include "app.h"

#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include "run.h"
#include "text.h"

namespace orvik::win {

bool StartUp() {
  // COM for the folder picker and the picture decoder, single-threaded as
  // the windows are.
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) return false;
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS | ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);
  // The percentage of a run uses the user's decimal separator, read once.
  wchar_t separator[8] = {};
  if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8) > 1)
    orvik::SetDecimalSeparator(Utf8(separator));
  return true;
}

void ShutDown() { CoUninitialize(); }

}  // namespace orvik::win
