// The designer names of both windows' controls and their control ids, so
// tests (and accessibility tools, through the ids) find every control by the
// name it has in the Linux window.
#pragma once

#include <windows.h>

#include <string_view>

namespace orvik::win {

enum ControlId : int {
  // Main window. The ids stay clear of IDOK and IDCANCEL, which the dialog
  // manager sends for Enter and Esc.
  kPanel1 = 100,
  kRadioGroup1,
  kButton2,
  kDirectoryEdit1,
  kDirectoryEdit2,
  kLblOrdnerCHKDateien,
  kLblAusgabeCHKDateien,
  kSpeedButton1,
  kSpeedButton2,
  kProgressBar1,
  kProgressBar2,
  kMemo1,
  kStatusBar1,
  // Menu items; the menus themselves are found by position.
  kBeenden2,
  kInfo2,
  kWeitereDateitypenerkennen1,

  // About window.
  kInfoLabel1 = 200,
  kInfoLabel2,
  kInfoLabel3,
  kInfoLabel4,
  kInfoLabel5,
  kInfoLabel6,
  kInfoLabel7,
  kInfoLabel8,
  kInfoLabel9,
  kInfoLabel10,
  kInfoBevel1,
  kInfoBevel2,
  kInfoSpeedButton1,
  kInfoSpeedButton2,
  kInfoButton1,
  kInfoLabel11,
};

// Inside a folder field: the text and its picker button.
inline constexpr int kFieldEdit = 1;
inline constexpr int kFieldButton = 2;
// Inside the radio group: item i has this id plus i.
inline constexpr int kFirstRadioItem = 10;

// The main menu's menus, by position in the menu bar.
inline constexpr int kDatei2Position = 0;
inline constexpr int kOptionen1Position = 1;
inline constexpr int kN2Position = 2;

struct ControlName {
  std::string_view name;
  int id;
};

// Main window controls by designer name.
inline constexpr ControlName kMainControls[] = {
    {"Panel1", kPanel1},
    {"RadioGroup1", kRadioGroup1},
    {"Button2", kButton2},
    {"DirectoryEdit1", kDirectoryEdit1},
    {"DirectoryEdit2", kDirectoryEdit2},
    {"lblOrdnerCHKDateien", kLblOrdnerCHKDateien},
    {"lblAusgabeCHKDateien", kLblAusgabeCHKDateien},
    {"SpeedButton1", kSpeedButton1},
    {"SpeedButton2", kSpeedButton2},
    {"ProgressBar1", kProgressBar1},
    {"ProgressBar2", kProgressBar2},
    {"Memo1", kMemo1},
    {"StatusBar1", kStatusBar1},
    {"Beenden2", kBeenden2},
    {"Info2", kInfo2},
    {"WeitereDateitypenerkennen1", kWeitereDateitypenerkennen1},
};

// About window controls by designer name.
inline constexpr ControlName kInfoControls[] = {
    {"Label1", kInfoLabel1},
    {"Label2", kInfoLabel2},
    {"Label3", kInfoLabel3},
    {"Label4", kInfoLabel4},
    {"Label5", kInfoLabel5},
    {"Label6", kInfoLabel6},
    {"Label7", kInfoLabel7},
    {"Label8", kInfoLabel8},
    {"Label9", kInfoLabel9},
    {"Label10", kInfoLabel10},
    {"Label11", kInfoLabel11},
    {"Bevel1", kInfoBevel1},
    {"Bevel2", kInfoBevel2},
    {"SpeedButton1", kInfoSpeedButton1},
    {"SpeedButton2", kInfoSpeedButton2},
    {"Button1", kInfoButton1},
};

// The id of a designer name in one of the tables above; 0 when unknown.
template <std::size_t N>
constexpr int IdOf(const ControlName (&table)[N], std::string_view name) {
  for (const ControlName& c : table)
    if (c.name == name) return c.id;
  return 0;
}

// The control of that id anywhere below `top` (controls sit inside panels,
// groups and fields); null when there is none.
HWND FindDescendant(HWND top, int id);

}  // namespace orvik::win
