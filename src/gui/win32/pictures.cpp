/*
 * Decodes the PNG resources into 32-bit premultiplied DIB sections through WIC and draws them at a
 * DPI. LoadScaledPicture collects a picture's three scale resources through LoadPicture, and
 * ScaledPicture::For picks one of them for a DPI. DrawPicture then alpha-blends that one into a
 * device context. Decoded bitmaps stay in a per-process cache and are shared by every copy of a
 * Picture, so nobody deletes them.
 */
#include "pictures.h"

#include <wincodec.h>

#include <map>

#include "resource.h"
#include "window.h"

namespace orvik::win {

namespace {

// Releases the held interface when the scope ends, so each early return in Decode frees what was
// created up to that point.
template <typename T>
struct Com {
  T* p = nullptr;
  ~Com() {
    if (p) p->Release();
  }
  T* operator->() const { return p; }
};

Picture Decode(int resource_id) {
  HMODULE module = GetModuleHandleW(nullptr);
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(resource_id), MAKEINTRESOURCEW(10));  // RT_RCDATA
  if (!found) return {};
  HGLOBAL loaded = LoadResource(module, found);
  const DWORD bytes = SizeofResource(module, found);
  auto* data = static_cast<BYTE*>(LockResource(loaded));
  if (!data || bytes == 0) return {};

  Com<IWICImagingFactory> factory;
  Com<IWICStream> stream;
  Com<IWICBitmapDecoder> decoder;
  Com<IWICBitmapFrameDecode> frame;
  Com<IWICFormatConverter> converter;
  // Converted to premultiplied BGRA because GdiAlphaBlend with AC_SRC_ALPHA, used in DrawPicture,
  // expects premultiplied pixels.
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IWICImagingFactory, reinterpret_cast<void**>(&factory.p))) ||
      FAILED(factory->CreateStream(&stream.p)) || FAILED(stream->InitializeFromMemory(data, bytes)) ||
      FAILED(factory->CreateDecoderFromStream(stream.p, nullptr, WICDecodeMetadataCacheOnDemand,
                                              &decoder.p)) ||
      FAILED(decoder->GetFrame(0, &frame.p)) || FAILED(factory->CreateFormatConverter(&converter.p)) ||
      FAILED(converter->Initialize(frame.p, GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone,
                                   nullptr, 0.0, WICBitmapPaletteTypeCustom)))
    return {};
  UINT width = 0, height = 0;
  // Each pixel takes 4 bytes, so the 4096 limit keeps stride times height at most 64 MiB, well
  // inside the UINT that CopyPixels takes.
  if (FAILED(converter->GetSize(&width, &height)) || width == 0 || height == 0 || width > 4096 ||
      height > 4096)
    return {};

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = static_cast<LONG>(width);
  info.bmiHeader.biHeight = -static_cast<LONG>(height);  // top-down, as WIC gives the rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap) return {};
  const UINT stride = width * 4;
  if (FAILED(converter->CopyPixels(nullptr, stride, stride * height, static_cast<BYTE*>(bits)))) {
    DeleteObject(bitmap);
    return {};
  }
  return {bitmap, {static_cast<LONG>(width), static_cast<LONG>(height)}};
}

}  // namespace

Picture LoadPicture(int resource_id) {
  static std::map<int, Picture> decoded;
  auto it = decoded.find(resource_id);
  if (it != decoded.end()) return it->second;
  const Picture picture = Decode(resource_id);
  // A failure is not remembered: COM may simply not have been ready yet.
  if (picture) decoded.emplace(resource_id, picture);
  return picture;
}

const Picture& ScaledPicture::For(UINT dpi) const {
  // For example 96 and 120 pick 1x, 144 and 168 pick 1.5x, and anything above 168 picks 2x; 120
  // and 168 are the halfway points, which go to the smaller scale.
  const std::size_t nearest = dpi <= 120 ? 0 : dpi <= 168 ? 1 : 2;
  return scales[nearest] ? scales[nearest] : scales[0];
}

ScaledPicture LoadScaledPicture(int resource_id) {
  ScaledPicture picture;
  // For IDR_FLAG_DE (101) this loads resources 101, 201 and 301.
  for (std::size_t i = 0; i < picture.scales.size(); ++i)
    picture.scales[i] = LoadPicture(resource_id + static_cast<int>(i) * IDR_SCALE_STEP);
  return picture;
}

void DrawPicture(HDC dc, const ScaledPicture& picture, const RECT& box, UINT dpi, int offset) {
  const Picture& drawn = picture.For(dpi);
  if (!drawn) return;
  // Sized from the 1x picture, not the chosen one: a 16-pixel 1x picture at 144 DPI is 24 pixels,
  // which is the size of the 1.5x picture, so that one is copied unstretched.
  const int width = Scale(picture.scales[0].size.cx, dpi);
  const int height = Scale(picture.scales[0].size.cy, dpi);
  // Centred with integer halving, then shifted by offset on both axes; a box 40 wide and a picture
  // 24 wide give x = left + 8 + offset.
  const int x = box.left + (box.right - box.left - width) / 2 + offset;
  const int y = box.top + (box.bottom - box.top - height) / 2 + offset;
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(source, drawn.bitmap);
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  GdiAlphaBlend(dc, x, y, width, height, source, 0, 0, drawn.size.cx, drawn.size.cy, blend);
  SelectObject(source, old);
  DeleteDC(source);
}

}  // namespace orvik::win
