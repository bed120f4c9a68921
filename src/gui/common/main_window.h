// What both main windows share beyond the run's display.
#pragma once

#include "run.h"

namespace orvik::gui {

// The copy/move option group's index as the run takes it: 0 copy, 1 move,
// anything else (no option selected) neither.
inline Mode ModeOfIndex(int index) {
  return index == 0 ? Mode::Copy : index == 1 ? Mode::Move : Mode::Neither;
}

}  // namespace orvik::gui
