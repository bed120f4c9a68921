// The controls the system lacks, as small window classes of our own: the
// raised panel, picture buttons, labels (plain and link), the bevel line,
// the radio group with items and an item index, and the folder field.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pictures.h"
#include "window.h"

namespace orvik::win {

// A raised panel that holds controls. What its controls tell their parent
// (commands, notifications, colours) goes on to the panel's parent.
class Panel : public Window {
 public:
  bool Create(HWND parent, int id);

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam) override;
};

// A picture-only button that never takes the focus: the click goes to the
// parent as WM_COMMAND with BN_CLICKED, as from a push button, and BM_CLICK
// clicks it. A flat one shows its edge only while pressed or under the mouse.
// It shows the picture drawn for its window's DPI; WM_PRINTCLIENT paints it
// into another DC too.
class SpeedButton : public Window {
 public:
  bool Create(HWND parent, int id, ScaledPicture picture, bool flat);
  // What the picture stands for: the button's tooltip, and its window text,
  // which is the name screen readers say for it.
  void SetName(const std::wstring& name);
  // The DPI its window is laid out for; at first the one it was made at.
  void SetDpi(UINT dpi);

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam) override;

 private:
  void Click();
  void Paint(HDC dc);
  bool Inside(LPARAM point) const;
  ScaledPicture picture_;
  UINT dpi_ = 96;
  bool flat_ = false;
  bool pressed_ = false;  // the mouse button is down over it
  bool hot_ = false;      // the mouse is over it
  HWND tooltip_ = nullptr;
};

// A text label in its parent's font. A link label is blue, shows the hand
// pointer and tells its parent of a click (a press and release over it) as
// WM_COMMAND with STN_CLICKED.
class Label : public Window {
 public:
  bool Create(HWND parent, int id, bool link);
  // Drawn in this font and colour instead of the parent's font and the
  // system's text colour. The font stays the caller's.
  void SetLook(HFONT font, COLORREF colour);
  // Takes the size of its text, wrapped at `max_width` when that is given;
  // its top left corner stays. From then on it fits its text again
  // whenever its text, font or look changes.
  void FitToText(int max_width = 0);

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam) override;

 private:
  HFONT Font() const { return own_font_ ? own_font_ : font_; }
  void Paint();
  void Refit();
  bool link_ = false;
  bool pressed_ = false;
  bool fits_ = false;  // FitToText was called: keep fitting
  int max_width_ = 0;
  HFONT font_ = nullptr;      // set by WM_SETFONT
  HFONT own_font_ = nullptr;  // set by SetLook
  COLORREF colour_ = CLR_INVALID;
};

// A separator: a lowered line along the bottom edge of its box.
class Bevel : public Window {
 public:
  bool Create(HWND parent, int id);

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam) override;
};

// A group frame without a title holding radio buttons, laid out in columns.
// Its selection is an index, -1 for none; changing the items clears it.
class RadioGroup : public Window {
 public:
  bool Create(HWND parent, int id, int columns);
  void SetItems(const std::vector<std::wstring>& items);
  std::vector<std::wstring> Items() const;
  int ItemIndex() const;
  void SetItemIndex(int index);
  HWND Item(int index) const;

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam) override;

 private:
  void Arrange();
  // Makes the selected item (or the first) the group's one Tab stop. A radio
  // button takes its Tab stop away whenever it is unchecked, so that
  // replacing the items would leave the group out of the Tab chain.
  void UpdateTabStop();
  HWND frame_ = nullptr;
  std::vector<HWND> buttons_;
  int columns_ = 1;
  HFONT font_ = nullptr;
};

// Opens the system's folder picker over `owner`, titled `title`, starting in
// `start` (or where the system likes when it is empty). True with the chosen
// folder's path in `chosen`, false when the user cancels.
using FolderPicker = std::function<bool(HWND owner, const std::wstring& title, const std::wstring& start,
                                        std::wstring& chosen)>;
// The picker the folder fields use: the system's (IFileDialog), unless a test
// puts another in its place. Returns the one it replaces.
FolderPicker SetFolderPicker(FolderPicker picker);

// A folder field: a one-line text with a button at its right end that opens
// the folder picker in the field's folder. WM_SETTEXT and WM_GETTEXT reach
// the text. Files and folders dropped from Explorer (WM_DROPFILES) put the
// folder they name into the text, see DroppedFolder.
class DirectoryEdit : public Window {
 public:
  bool Create(HWND parent, int id);
  std::wstring Text() const;
  void SetText(const std::wstring& text);
  void ButtonClick();
  // The picker's title.
  void SetTitle(const std::wstring& title) { title_ = title; }
  // The button's tooltip and name (SpeedButton::SetName).
  void SetButtonName(const std::wstring& name) { button_.SetName(name); }
  // The DPI its window is laid out for: the button's width and picture.
  void SetDpi(UINT dpi);

 protected:
  LRESULT HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam) override;

 private:
  void Arrange();
  HWND edit_ = nullptr;
  SpeedButton button_;
  std::wstring title_;
  UINT dpi_ = 96;
};

// Lets a multiline edit that only shows text (the log) leave the dialog
// keys to its window: Tab, Shift+Tab and Ctrl+Tab move the focus on, Enter
// presses the default button, and tabbing in keeps the selection as it was
// instead of selecting everything.
void LeaveDialogKeys(HWND edit);

// Where the picker starts for a field's text: the folder when it exists,
// as a full path; otherwise empty.
std::wstring PickerStart(const std::wstring& text);

}  // namespace orvik::win
