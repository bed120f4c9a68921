#include "placement.h"

#include <algorithm>

namespace orvik::gui {

namespace {

// One axis: the size, shrunk towards the room there is, and its start.
void Fit(int size, int smallest, int room_start, int room, int& start, int& fitted) {
  fitted = std::max(std::min(size, room), std::min(smallest, size));
  start = room_start + (room - fitted) / 2;
  start = std::max(std::min(start, room_start + room - fitted), room_start);
}

}  // namespace

Rect PlaceOnScreen(int width, int height, int min_width, int min_height, const Rect& area) {
  Rect place;
  Fit(width, min_width, area.x, area.width, place.x, place.width);
  Fit(height, min_height, area.y, area.height, place.y, place.height);
  return place;
}

}  // namespace orvik::gui
