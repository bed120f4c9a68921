// The folder of fragments that the window tests of both systems (and the
// command-line comparison) run over, with its known outcome; no toolkit.
// Names and log lines are UTF-8.
//
//   A.CHK        JPEG header                 -> .jpg
//   B.CHK        %PDF                        -> .pdf
//   C.CHK        plain text                     not identified
//   D.CHK        RIFF/AVI, needs a deep scan -> .avi
//   Foto_ä.CHK   JPEG header                 -> .jpg
#pragma once

#include <string>
#include <vector>

namespace orvik::test {

struct FixtureFile {
  std::string name;
  std::string bytes;
};

inline std::vector<FixtureFile> WindowFragments() {
  const std::string jpeg("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 20);
  return {
      {"A.CHK", jpeg + std::string(300, 'x')},
      {"B.CHK", "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n"},
      {"C.CHK", "hello, nothing to recognise here\n"},
      {"D.CHK", std::string("RIFF\x24\x10\x00\x00", 8) + "AVI LIST" + std::string(600, '\0')},
      {"Foto_\xC3\xA4.CHK", jpeg},
  };
}

// Source and output folder names beside each other, both non-ASCII, so the
// paths make the round trip from the fields to the file system.
inline const std::string kWindowSourceFolder = "Quelle \xC3\xA4";
inline const std::string kWindowOutputFolder = "Ziel \xC3\xB6";

// The log of a full German run over them in move mode.
inline const std::vector<std::string> kWindowGermanRun = {
    "Geht los...",
    "--------------------------",
    "5 .CHK Dateien im VZ gefunden!",
    " --> A.CHK als .jpg identifiziert",
    " --> B.CHK als .pdf identifiziert",
    " --> D.CHK als .avi identifiziert",
    " --> Foto_\xC3\xA4.CHK als .jpg identifiziert",
    "--------------------------",
    "Statistik",
    "CHK-Dateien: 5",
    "davon identifiziert: 4",
    "Quote: 80,00 %",
    "--------------------------",
    "Ende :)",
    "Ich hoffe, ich konnte dir helfen!",
};

// The log of that run stopped (by Stop or Exit) after its first file: the
// statistics count every file found and the one identified.
inline const std::vector<std::string> kWindowGermanRunStoppedAfterA = {
    "Geht los...",
    "--------------------------",
    "5 .CHK Dateien im VZ gefunden!",
    " --> A.CHK als .jpg identifiziert",
    "--------------------------",
    "Statistik",
    "CHK-Dateien: 5",
    "davon identifiziert: 1",
    "Quote: 20,00 %",
    "--------------------------",
    "Ende :)",
    "Ich hoffe, ich konnte dir helfen!",
};

// What the output folder holds after that run.
inline const std::vector<std::string> kWindowAllMoved = {"A.CHK.jpg", "B.CHK.pdf", "D.CHK.avi",
                                                         "Foto_\xC3\xA4.CHK.jpg"};

}  // namespace orvik::test
