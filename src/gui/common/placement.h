// Where a window opens on its screen, in the toolkit's pixels.
#pragma once

namespace orvik::gui {

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};

// A window `width` x `height` (its frame) on a screen whose free area
// (without task bars and panels) is `area`: at the area's centre and wholly
// inside it. A window larger than the area is made smaller to fit, but not
// below `min_width` x `min_height`; what still does not fit lies past the
// area's right and bottom edges, so that the caption and the menu stay
// within reach.
Rect PlaceOnScreen(int width, int height, int min_width, int min_height, const Rect& area);

}  // namespace orvik::gui
