// Builds the web replay of a document made of arbitrary records, as the
// board does when it saves a contents file: the records of the first two
// pointer slots (masters, details, pen points, edits, eraser points, erased
// parts) are decoded as a project's record files are, the texts of the
// document come from the input, and the export is generated and written.
// Whatever the records: the export is the page scripts named by their page
// times followed by the two pages; every line is one line of valid UTF-8
// text; every quoted string of a script closes on its line (a file name of
// the document cannot break out of it); no two event functions share a
// name; the title is plain text in its element; and the files written hold
// exactly the lines built.
//
// Tags (see FuzzLesson.h): 0..11 the records (family tag % 6: EM, ED,
// FreePts, ModifyEvent, ErasePts, EDSub; slot tag / 6 % 2), 12 "StrData.dat"
// (text list), 13 the title (UTF-16 little-endian); the control byte gives
// the board's size.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzLesson.h"
#include "FuzzSupport.h"
#include "board/files/DocumentFiles.h"
#include "board/html5/Html5Export.h"
#include "shared/RecordLayout.h"
#include "shared/uEvent_43.h"

namespace {

namespace fs = std::filesystem;
using namespace veltra;
using veltra::fuzz::TFuzzFolder;

#define Check(ok) veltra::fuzz::CheckAt((ok), "fuzz_html5", __LINE__)

constexpr int kCodePage = 1252;
constexpr uint8_t kStrDataTag = 12, kTitleTag = 13;

// Every whole record of the bytes, converted as the project loader does.
template <typename Info, typename List>
void Load(const std::string& bytes, List& list) {
  for (std::size_t at = 0; at + Info::kSize <= bytes.size(); at += Info::kSize) {
    const std::span<const uint8_t, Info::kSize> record(reinterpret_cast<const uint8_t*>(bytes.data()) + at,
                                                       Info::kSize);
    const Info info = rec::DecodeRecord<Info>(record);
    if constexpr (std::is_same_v<Info, TEMInfo>)
      AppendObject(list, FromInfo(info, kCodePage));
    else
      AppendObject(list, FromInfo(info));
  }
}

bool ValidUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80             ? 1
                    : (c & 0xE0) == 0xC0 ? 2
                    : (c & 0xF0) == 0xE0 ? 3
                    : (c & 0xF8) == 0xF0 ? 4
                                         : 0;
    if (n == 0 || i + n > s.size()) return false;
    char32_t cp = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
    for (std::size_t k = 1; k < n; ++k) {
      const auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kLeast[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n;
  }
  return true;
}

// Whether every string literal (and comment) opened on a line of script is
// closed on it.
bool StringsClose(std::string_view line) {
  char quote = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quote) {
      if (c == '\\')
        ++i;
      else if (c == quote)
        quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '/' && i + 1 < line.size() && line[i + 1] == '/') {
      return true;
    }
  }
  return quote == 0;
}

bool IsScriptName(const std::string& name) {
  if (name.size() < 4 || !name.ends_with(".js")) return false;
  const std::string_view digits(name.data(), name.size() - 3);
  return !digits.empty() && digits.size() <= 10 &&
         std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "function NAME() {": the name, else empty.
std::string DefinedFunction(const std::string& line) {
  constexpr std::string_view kStart = "function ";
  if (!line.starts_with(kStart)) return {};
  const std::size_t open = line.find('(');
  return open == std::string::npos ? std::string() : line.substr(kStart.size(), open - kStart.size());
}

std::string Joined(const html5::TStringList& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  veltra::fuzz::EnsureGuiApplication("fuzz_html5");
  static const TFuzzFolder sandbox("html5");
  const veltra::fuzz::TTaggedInput input = veltra::fuzz::SplitTagged(data, size);

  ResetEventLists();
  StrDataList.clear();
  for (const auto& [tag, bytes] : input.Chunks) {
    const int kind = tag % 16;
    if (kind >= 12) continue;
    const int slot = kind / 6;
    switch (kind % 6) {
      case 0:
        Load<TEMInfo>(bytes, MasterLists[slot]);
        break;
      case 1:
        Load<TEDInfo>(bytes, DetailLists[slot]);
        break;
      case 2:
        Load<TFreePenInfo>(bytes, FreePenLists[slot]);
        break;
      case 3:
        Load<TModifyEventInfo>(bytes, ModifyEventLists[slot]);
        break;
      case 4:
        Load<TErasePointsInfo>(bytes, ErasePointsLists[slot]);
        break;
      default:
        Load<TEDSubInfo>(bytes, DetailSubLists[slot]);
        break;
    }
  }
  if (const auto s = input.Chunks.find(kStrDataTag); s != input.Chunks.end())
    StrDataList = DecodeTextList(s->second, kCodePage);

  html5::THtml5Input in;
  if (const auto t = input.Chunks.find(kTitleTag); t != input.Chunks.end())
    for (std::size_t i = 0; i + 2 <= t->second.size(); i += 2)
      in.Title.push_back(static_cast<char16_t>(static_cast<uint8_t>(t->second[i]) |
                                               (static_cast<uint8_t>(t->second[i + 1]) << 8)));
  in.Width = 320 + (input.Control & 0x0F) * 100;
  in.Height = 240 + (input.Control >> 4) * 60;

  const std::vector<html5::THtml5File> files = html5::BuildHtml5(in);
  Check(files.size() >= 3);
  Check(files[files.size() - 2].Name == "main.php" && files.back().Name == "main_ios.html");
  std::set<std::string> functions;
  std::map<std::string, const html5::THtml5File*> last;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const html5::THtml5File& f = files[i];
    const bool script = i + 2 < files.size();
    if (script) Check(IsScriptName(f.Name));
    last[f.Name] = &f;
    for (const std::string& line : f.Lines) {
      Check(ValidUtf8(line));
      Check(line.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos);
      if (!script) continue;
      Check(StringsClose(line));
      if (const std::string name = DefinedFunction(line); !name.empty()) Check(functions.insert(name).second);
    }
  }
  const auto& page = files[files.size() - 2].Lines;
  const auto title =
      std::find_if(page.begin(), page.end(), [](const std::string& l) { return l.starts_with("<title>"); });
  Check(title != page.end() && title->ends_with("</title>"));
  Check(title->find('<', 1) == title->size() - 8);

  const fs::path folder = sandbox.Path() / "save";
  std::error_code ec;
  fs::remove_all(folder, ec);
  fs::create_directory(folder);
  html5::WriteHtml5(files, folder);
  std::size_t written = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    (void)entry;
    ++written;
  }
  Check(written == last.size());
  for (const auto& [name, f] : last) {
    std::ifstream file(folder / name, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    Check(bytes == Joined(f->Lines));
  }
  ResetEventLists();
  StrDataList.clear();
  return 0;
}
