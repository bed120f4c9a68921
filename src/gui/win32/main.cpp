// Start-up: the two windows and the message loop.

#include <windows.h>

#include "app.h"
#include "frminfo.h"
#include "frmmain.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  using namespace orvik::win;
  if (!StartUp()) return 1;
  int code = 1;
  {
    // Both windows live until the loop ends; closing the main window ends
    // it. The About window, hidden, does not keep it running.
    TfrmMain main_window;
    TfrmInfo info_window;
    if (main_window.Create() && info_window.Create(main_window.hwnd())) {
      frmMain = &main_window;
      frmInfo = &info_window;
      main_window.Show();
      code = MessageLoop();
      frmMain = nullptr;
      frmInfo = nullptr;
    }
  }
  ShutDown();
  return code;
}
