// The generator's pictures, compiled in as PNG files and decoded once with
// the Windows Imaging Component: one set of pictures for every front end.
#pragma once

#include <windows.h>

namespace orvik::win {

struct Picture {
  HBITMAP bitmap = nullptr;  // 32 bits a pixel, premultiplied alpha, top-down
  SIZE size{0, 0};
  explicit operator bool() const { return bitmap != nullptr; }
};

// The picture of an RCDATA resource (IDR_*); empty if it cannot be decoded.
// Decoded on first use and kept for the life of the program. Needs COM.
Picture LoadPicture(int resource_id);

// Draws `picture` centred in `box`, scaled from 96 DPI to `dpi`, blending
// its alpha over what is there.
void DrawPicture(HDC dc, const Picture& picture, const RECT& box, UINT dpi, int offset = 0);

}  // namespace orvik::win
