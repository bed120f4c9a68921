#include "placement.h"

#include <gtest/gtest.h>

#include <ostream>

namespace orvik::gui {

void PrintTo(const Rect& r, std::ostream* out) {
  *out << r.width << "x" << r.height << " at " << r.x << "," << r.y;
}

namespace {

TEST(PlaceOnScreen, CentredAndWhollyInsideTheFreeArea) {
  const struct {
    const char* what;
    int width, height, min_width, min_height;
    Rect area;
    Rect place;
  } cases[] = {
      {"fits: centred", 536, 560, 536, 320, {0, 0, 800, 600}, {132, 20, 536, 560}},
      {"a panel above the free area", 536, 560, 536, 320, {0, 30, 1280, 994}, {372, 247, 536, 560}},
      {"a screen left of the primary one", 536, 560, 536, 320, {-1280, 0, 1280, 1024}, {-908, 232, 536, 560}},
      // 1280 x 1024 at a scale of 2, with a panel: the window comes out
      // shorter, its caption at the top of the free area.
      {"taller than the area", 540, 566, 540, 330, {0, 14, 640, 498}, {50, 14, 540, 498}},
      {"wider than the area", 900, 400, 540, 330, {0, 0, 640, 512}, {0, 56, 640, 400}},
      {"larger both ways", 900, 900, 540, 330, {0, 0, 640, 512}, {0, 0, 640, 512}},
      // Not below its minimum: what does not fit lies past the bottom and
      // right edges, never above or left of the area.
      {"minimum taller than the area", 540, 600, 540, 560, {0, 14, 640, 498}, {50, 14, 540, 560}},
      {"minimum wider than the area", 700, 400, 660, 330, {10, 0, 640, 512}, {10, 56, 660, 400}},
      // A window that states no minimum keeps its size.
      {"no shrinking", 400, 700, 400, 700, {0, 0, 800, 600}, {200, 0, 400, 700}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PlaceOnScreen(c.width, c.height, c.min_width, c.min_height, c.area), c.place) << c.what;
}

}  // namespace
}  // namespace orvik::gui
