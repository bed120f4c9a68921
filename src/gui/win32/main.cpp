// Start-up: the two windows and the message loop.

#include <windows.h>
#include <shellapi.h>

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
      // A folder given as the first argument, which is also how Windows
      // starts the program for a folder dropped onto it or its shortcut.
      // The wide command line keeps every character of its name.
      int count = 0;
      if (LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count)) {
        if (count > 1) main_window.OpenWith(arguments[1]);
        LocalFree(arguments);
      }
      main_window.Show();
      code = MessageLoop();
      frmMain = nullptr;
      frmInfo = nullptr;
    }
  }
  ShutDown();
  return code;
}
