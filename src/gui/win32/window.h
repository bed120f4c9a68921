// Thin wrappers over window classes and messages: a C++ object behind each
// window of our own classes, DPI scaling, and the message pumps.
#pragma once

#include <windows.h>

namespace orvik::win {

// Layout figures are given in pixels at 96 DPI and scaled to the window's.
UINT DpiOf(HWND hwnd);
inline int Scale(int pixels, UINT dpi) { return MulDiv(pixels, static_cast<int>(dpi), 96); }

// The system's message font (the default GUI font) at a DPI. The caller
// deletes it.
HFONT CreateGuiFont(UINT dpi);
// The outer size of a window whose client area is `client`, at a DPI.
RECT OuterRect(RECT client, DWORD style, bool menu, DWORD ex_style, UINT dpi);

// A window implemented by a C++ object. The object lives at least as long
// as its window; destroying the object destroys the window.
class Window {
 public:
  Window() = default;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  virtual ~Window();

  HWND hwnd() const { return hwnd_; }

 protected:
  // Registers `class_name` on first use and creates the window, bound to
  // this object from its first message (WM_NCCREATE) on.
  bool Create(const wchar_t* class_name, DWORD ex_style, DWORD style, const wchar_t* caption,
              int x, int y, int width, int height, HWND parent, HMENU menu_or_id,
              UINT class_style = 0, HBRUSH background = nullptr, HICON icon = nullptr);
  virtual LRESULT HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam);
  LRESULT Default(UINT msg, WPARAM wparam, LPARAM lparam);
  // Destroys the window now, without telling this object.
  void DestroyNow();

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
  HWND hwnd_ = nullptr;
};

// A child control of a system class (or of one of ours) with an id.
HWND CreateControl(const wchar_t* class_name, const wchar_t* text, DWORD style, DWORD ex_style,
                   HWND parent, int id);

// The program's icon (resource MAINICON) at `size` pixels.
HICON ProgramIcon(int size);
// Gives a top-level window the program's icon in both sizes Windows shows.
void SetProgramIcons(HWND window);
// Moves `window` to the centre of the work area of the screen that
// `screen_of` is on, wholly inside it: a window larger than the work area is
// made smaller, down to the minimum it gives for WM_GETMINMAXINFO, and
// what still does not fit lies past the right and bottom edges. `flags` are
// added to SetWindowPos's.
void CenterOnScreen(HWND window, HWND screen_of, UINT flags = 0);

// Keyboard navigation (Tab, arrows, Esc) for the top-level window that the
// message goes to; true when it was handled so.
bool PreTranslate(MSG& msg);
// Handles every message waiting in this thread's queue, then returns. A
// WM_QUIT found on the way is left for the outermost loop.
void PumpPending();
// The outermost loop: runs until WM_QUIT and returns its code.
int MessageLoop();

}  // namespace orvik::win
