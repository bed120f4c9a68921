// The window tests start as the program does (COM, common controls), then
// run every test on this one GUI thread.
#include <gtest/gtest.h>

#include "app.h"
#include "frminfo.h"
#include "run.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (!orvik::win::StartUp()) return 2;
  // What start-up reads from the regional settings; a comma shows that the
  // window passes the engine's text through untouched.
  orvik::SetDecimalSeparator(",");
  int result = 0;
  {
    // Start-up creates the About window hidden, once.
    orvik::win::TfrmInfo info;
    if (!info.Create()) return 2;
    orvik::win::frmInfo = &info;
    result = RUN_ALL_TESTS();
    orvik::win::frmInfo = nullptr;
  }
  orvik::win::ShutDown();
  return result;
}
