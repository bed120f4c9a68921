// What the program does before and after its windows: COM, the common
// controls and the user's decimal separator. Shared with the tests, which
// start the same way.
#pragma once

namespace orvik::win {

// Readies the thread for the windows; false when COM cannot start.
bool StartUp();
void ShutDown();

}  // namespace orvik::win
