#include "signatures.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace orvik {

namespace {

using C = Condition;

// Rows 1..35 decide from the header's hex text alone. Patterns are the hex
// text they are matched as; a comment spells what they stand for.
const std::vector<HeaderRow> kHeaderRows = {
    {1, {"33677035336770", "66747970336770"}, C::AnyPresent, ".3gp"},  // 3gp53gp; ftyp3gp
    {2, {"377ABCAF"}, C::Present, ".7z"},
    {3, {"2A2A4143452A2A"}, C::Present, ".ace"},  // **ACE**
    {4, {"3C426F726C616E6450726F6A6563743E"}, C::Present, ".bdsproj"},  // <BorlandProject>
    // Bitmap header bytes 6..17: pixel data at 54, 1078 or 118, 40-byte info header.
    {5, {"000000003600000028000000", "000000003604000028000000", "000000007600000028000000"},
     C::AnyPresent, ".bmp"},
    {6, {"4D534346"}, C::Present, ".cab"},  // MSCF
    {7, {"CAFEBABE0000"}, C::Present, ".class"},
    {8, {"50C30100"}, C::Present, ".clp"},
    {9, {"53514C697465"}, C::Present, ".db"},  // SQLite
    {10, {"8AA64D3AD0DABDCE"}, C::Present, ".dcu"},
    {11, {"6F626A65637420"}, C::Present, ".dfm"},  // "object "
    {12, {"5B436C6F7365642046696C65735D"}, C::Present, ".dsk"},  // [Closed Files]
    {13, {"43534836"}, C::Present, ".dsm"},  // CSH6
    {14, {"C5D0D3"}, C::Present, ".eps"},
    {15, {"474946383"}, C::Present, ".gif"},  // GIF8 and a byte 30..3F
    {16, {"3C48544D4C", "3C68746D6C"}, C::AnyPresent, ".htm"},  // <HTML, <html
    {17, {"2E6A61766120"}, C::Present, ".java"},  // ".java "
    {18, {"FFD8FF"}, C::Present, ".jpg"},
    {19, {"4D546864"}, C::Present, ".mid"},  // MThd
    {20, {"4944330"}, C::Present, ".mp3"},   // ID3 and a byte 00..0F
    // mimetypeapplication/vnd.oasis.opendocument.{text,spreadsheet,presentation,graphics}
    {21,
     {"6D696D65747970656170706C69636174696F6E2F766E642E6F617369732E6F70656E646F63756D656E742E7465"
      "7874"},
     C::Present, ".odt"},
    {22,
     {"6D696D65747970656170706C69636174696F6E2F766E642E6F617369732E6F70656E646F63756D656E742E7370"
      "726561647368656574"},
     C::Present, ".ods"},
    {23,
     {"6D696D65747970656170706C69636174696F6E2F766E642E6F617369732E6F70656E646F63756D656E742E7072"
      "6573656E746174696F6E"},
     C::Present, ".odp"},
    {24,
     {"6D696D65747970656170706C69636174696F6E2F766E642E6F617369732E6F70656E646F63756D656E742E6772"
      "617068696373"},
     C::Present, ".odg"},
    {25, {"756E697420"}, C::Present, ".pas"},  // "unit "
    {26, {"25504446"}, C::Present, ".pdf"},    // %PDF
    {27, {"89504E47"}, C::Present, ".png"},
    {28, {"5061696E742053686F702050726F20496D6167652046696C65"}, C::Present, ".psp"},
    {29, {"52617221"}, C::Present, ".rar"},                    // Rar!
    {30, {"7B5C7274667B5C666F6E7474626C"}, C::Present, ".rtf"},  // {\rtf{\fonttbl
    {31, {"49492A00", "4D4D002A"}, C::AnyPresent, ".tif"},
    {32, {"44534947", "4F532F32"}, C::AnyPresent, ".ttf"},  // DSIG, OS/2
    {33, {"575043"}, C::Present, ".wpg"},                   // WPC
    // A ZIP, unless it is an Office Open XML package (row 43 takes those).
    {34, {"504B0304", "5B436F6E74656E745F54797065735D2E786D6C"}, C::PresentSecondAbsent, ".zip"},
    {35, {"0000000C6A5020200D0A"}, C::Present, ".jp2"},
};

// Rows 36..45: the header names a family, a scan of the whole file settles it.
const std::vector<ConfirmedRow> kConfirmedRows = {
    {36,
     "D0CF",  // compound document
     {
         "4D6963726F736F6674204F666669636520576F72642D446F6B756D656E74",  // Microsoft Office Word-Dokument
         "4D6963726F736F667420576F7264",                                  // Microsoft Word
         "4D6963726F736F667420457863656C",                                // Microsoft Excel
         "4D6963726F736F6674204F666669636520457863656C",                  // Microsoft Office Excel
         "4D6963726F736F667420506F776572506F696E74",                      // Microsoft PowerPoint
         "50006F0077006500720050006F0069006E007400200044006F00630075006D0065006E007400",  // UTF-16LE "PowerPoint Document"
         "49006D00610067006500000043006F006E00740065006E00740073",  // UTF-16LE "Image\0Contents"
         "556E69506C6F742028446174656976657273696F6E3A20",          // "UniPlot (Dateiversion: "
     },
     {".doc", ".doc", ".xls", ".xls", ".ppt", ".ppt", ".fpx", ".ipw"}},
    {37, "52494646", {"415649", "57415645"}, {".avi", ".wav"}},  // RIFF: AVI, WAVE
    // MZ. Index 0 ("This program", the DOS stub) sits in the first chunk of
    // nearly every program and library alike, and within a chunk it is tested
    // first, so a library marker can only win in files without the stub. The
    // marker is the entry-point name that C runtimes give libraries and never
    // programs; at 34 digits it keeps the row's longest pattern at 34.
    {38,
     "4D5A",
     {
         "546869732070726F6772616D",            // This program
         "446C6C4D61696E43525453746172747570",  // DllMainCRTStartup
         "446C6C5265676973746572536572766572",  // DllRegisterServer
     },
     {".exe", ".dll", ".ocx"}},
    {39, "38425053", {"3842494D"}, {".psd"}},  // 8BPS: 8BIM
    {40, "31BE", {"2E0D0A"}, {".wri"}},        // Write: ".\r\n"
    {41, "49545346", {"49545350"}, {".chm"}},  // ITSF: ITSP
    {42, "3C21444F435459504520", {"3C48544D4C", "3C68746D6C"}, {".html", ".html"}},  // <!DOCTYPE
    {43,
     "5B436F6E74656E745F54797065735D2E786D6C",  // [Content_Types].xml
     {
         "776F72642F646F63756D656E742E786D6C",        // word/document.xml
         "786C2F776F726B626F6F6B2E786D6C",            // xl/workbook.xml
         "7070742F70726573656E746174696F6E2E786D6C",  // ppt/presentation.xml
     },
     {".docx", ".xlsx", ".pptx"}},
    {44, "66747970", {"482E3236342F"}, {".mp4"}},  // ftyp: H.264/
    {45,
     "43444801000000000A00000001000000010000006E",  // UniPlot data
     {"556E69706C6F7420536F66747761726520476D624820287777772E756E69706C6F742E646529"},  // Uniplot Software GmbH (www.uniplot.de)
     {".nc"}},
};

// Which of the chain's patterns occur in a hex text, found in one pass.
// IdentifyExt runs once per fragment, tens of thousands of times in a run,
// and one find per pattern cost several microseconds a header: more than
// copying a small fragment. Each pattern is filed under its first four
// characters; every position of the text looks up the patterns filed under
// the four characters there and compares the rest. Same answers as Occurs.
class PatternIndex {
 public:
  PatternIndex() {
    for (const HeaderRow& row : kHeaderRows) {
      rows_.emplace_back();
      for (std::string_view p : row.patterns) rows_.back().push_back(Add(p));
    }
    for (const ConfirmedRow& row : kConfirmedRows) families_.push_back(Add(row.header));
  }

  // present[i] tells whether pattern i occurs in `hex`.
  void Find(std::string_view hex, std::vector<char>& present) const {
    present.assign(patterns_.size(), 0);
    for (std::size_t id : short_) present[id] = Occurs(hex, patterns_[id]);
    for (std::size_t at = 0; at + kKey <= hex.size(); ++at) {
      for (std::size_t id : buckets_[Bucket(hex.data() + at)]) {
        const std::string_view p = patterns_[id];
        if (!present[id] && hex.substr(at, p.size()) == p) present[id] = 1;
      }
    }
  }

  const std::vector<std::size_t>& Row(std::size_t i) const { return rows_[i]; }
  std::size_t Family(std::size_t i) const { return families_[i]; }

 private:
  static constexpr std::size_t kKey = 4;
  static constexpr std::size_t kBuckets = 4096;

  static std::size_t Bucket(const char* key) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < kKey; ++i) v = v << 8 | static_cast<unsigned char>(key[i]);
    return (v * 2654435761u) >> 20;  // the top 12 bits
  }

  std::size_t Add(std::string_view pattern) {
    for (std::size_t id = 0; id < patterns_.size(); ++id)
      if (patterns_[id] == pattern) return id;
    const std::size_t id = patterns_.size();
    patterns_.push_back(pattern);
    if (pattern.size() < kKey)
      short_.push_back(id);
    else
      buckets_[Bucket(pattern.data())].push_back(id);
    return id;
  }

  std::vector<std::string_view> patterns_;
  std::vector<std::size_t> short_;  // fewer than kKey characters: searched whole
  std::array<std::vector<std::size_t>, kBuckets> buckets_;
  std::vector<std::vector<std::size_t>> rows_;  // header row -> its patterns
  std::vector<std::size_t> families_;           // confirmed row -> its header pattern
};

// Each confirmed row's list, prepared on the first scan for the whole process.
const ScanRule& RuleOf(std::size_t row) {
  static const std::vector<std::unique_ptr<const ScanRule>> rules = [] {
    std::vector<std::unique_ptr<const ScanRule>> out;
    for (const ConfirmedRow& r : kConfirmedRows)
      out.push_back(std::make_unique<const ScanRule>(std::vector<std::string>(r.list.begin(), r.list.end())));
    return out;
  }();
  return *rules[row];
}

const PatternIndex& Index() {
  static const PatternIndex index;
  return index;
}

bool Holds(const std::vector<char>& present, const std::vector<std::size_t>& ids,
           Condition condition) {
  switch (condition) {
    case C::Present:
      return present[ids[0]];
    case C::AnyPresent:
      for (std::size_t id : ids)
        if (present[id]) return true;
      return false;
    case C::PresentSecondAbsent:
      return present[ids[0]] && !present[ids[1]];
  }
  return false;
}

}  // namespace

std::span<const HeaderRow> HeaderRows() { return kHeaderRows; }
std::span<const ConfirmedRow> ConfirmedRows() { return kConfirmedRows; }

std::string IdentifyExt(std::string_view hex, const DeepScan& scan) {
  return IdentifyExtRow(hex, scan).ext;
}

ChainAnswer IdentifyExtRow(std::string_view hex, const DeepScan& scan) {
  const PatternIndex& index = Index();
  std::vector<char> present;
  index.Find(hex, present);
  for (std::size_t i = 0; i < kHeaderRows.size(); ++i)
    if (Holds(present, index.Row(i), kHeaderRows[i].condition))
      return {std::string(kHeaderRows[i].extension), kHeaderRows[i].number};

  for (std::size_t i = 0; i < kConfirmedRows.size(); ++i) {
    const ConfirmedRow& row = kConfirmedRows[i];
    if (!present[index.Family(i)]) continue;
    const std::int32_t found = scan ? scan(RuleOf(i)) : -1;
    if (found < 0 || static_cast<std::size_t>(found) >= row.extension.size()) return {{}, row.number};
    return {std::string(row.extension[static_cast<std::size_t>(found)]), row.number};
  }
  return {};
}

}  // namespace orvik
