// The generator's pictures, compiled in as PNG files and decoded once with
// the Windows Imaging Component: one set of pictures for every front end.
#pragma once

#include <windows.h>

#include <array>

namespace orvik::win {

struct Picture {
  HBITMAP bitmap = nullptr;  // 32 bits a pixel, premultiplied alpha, top-down
  SIZE size{0, 0};
  explicit operator bool() const { return bitmap != nullptr; }
};

// One picture at every scale the generator draws it: 1x for 96 DPI, 1.5x
// for 144 and 2x for 192.
struct ScaledPicture {
  std::array<Picture, 3> scales;
  // The one drawn for the scale nearest `dpi`'s; halfway between two, the
  // smaller, which loses no line when stretched (as Qt picks). The 1x one
  // when that scale could not be decoded.
  const Picture& For(UINT dpi) const;
  explicit operator bool() const { return static_cast<bool>(scales[0]); }
};

// The picture of an RCDATA resource (IDR_*); empty if it cannot be decoded.
// Decoded on first use and kept for the life of the program. Needs COM.
Picture LoadPicture(int resource_id);
// A picture at every scale, by the id of its 1x resource (resource.h).
ScaledPicture LoadScaledPicture(int resource_id);

// Draws `picture` centred in `box` at `dpi`, blending its alpha over what is
// there: the scale drawn for `dpi`, at the size of the 1x one scaled from 96
// DPI. At 96, 144 and 192 DPI that is the picture's own size, pixel for
// pixel; at others it is stretched from the nearest.
void DrawPicture(HDC dc, const ScaledPicture& picture, const RECT& box, UINT dpi, int offset = 0);

}  // namespace orvik::win
