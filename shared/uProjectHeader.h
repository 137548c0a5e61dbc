// uProjectHeader: the header records of the board's two archive kinds. A
// project (".vlp") and a contents file (".vlt") both carry "VLP.dat", the
// 1368-byte TProjectHeader, whose version text decides how an old project is
// opened; a contents file also carries "VLT.dat", the 851-byte
// TContentsHeader, from which the player picks its loader and reads the page
// size, the logo and the page and event where the recording starts.
//
// Both records are plain data with one offset table each, coded field by
// field through the record layout machinery, like the event records.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <tuple>

#include "shared/RecordLayout.h"

class QDateTime;

namespace veltra {

namespace rec {

// A fixed array of N UTF-16 code units holding a text: the text is read up
// to its first zero unit (all N units when there is none); at most N - 1
// units are written and the rest of the array is zeroed.
template <std::size_t N>
struct Utf16Text {
  static_assert(N >= 1);
  static constexpr std::size_t kSize = 2 * N;
  static constexpr std::size_t kMaxLen = N - 1;
  static std::u16string Get(const uint8_t* p) {
    std::u16string text;
    for (std::size_t i = 0; i < N; ++i) {
      const auto unit = GetLE<uint16_t>(p + 2 * i);
      if (unit == 0) break;
      text.push_back(static_cast<char16_t>(unit));
    }
    return text;
  }
  static void Put(uint8_t* p, const std::u16string& text) {
    const std::size_t len = text.size() < kMaxLen ? text.size() : kMaxLen;
    for (std::size_t i = 0; i < N; ++i) PutLE<uint16_t>(p + 2 * i, i < len ? static_cast<uint16_t>(text[i]) : 0);
  }
};

}  // namespace rec

// "VLP.dat". Short strings hold 8-bit text in the code page of the run.
struct TProjectHeader {
  std::array<uint8_t, 528> Reserved0{};
  double ModifyDate = 0;  // date-time of saving (days since 1899-12-30)
  std::array<uint8_t, 268> Reserved1{};
  std::string Version;  // "a.b.c.d" of the program that saved, at most 10 characters
  std::array<uint8_t, 13> Reserved2{};
  int32_t NoteCount = 0;
  std::string LogoFile;  // file name only
  int32_t LogoPos = 0;
  int32_t LogoTrans = 0;
  std::string BGFile;  // file name only
  int32_t BGTrans = 0;
  int32_t FormWidth = 0;
  int32_t FormHeight = 0;
  uint8_t DualMonitor = 0;
  std::array<uint8_t, 3> Reserved3{};

  static constexpr std::size_t kSize = 1368;
  static constexpr std::size_t kVersionLen = 10;
  static constexpr std::size_t kFileLen = 255;
  static constexpr auto Fields() {
    using namespace rec;
    return std::tuple{Field<&TProjectHeader::Reserved0>{0},
                      Field<&TProjectHeader::ModifyDate>{528},
                      Field<&TProjectHeader::Reserved1>{536},
                      Field<&TProjectHeader::Version, ShortString<kVersionLen>>{804},
                      Field<&TProjectHeader::Reserved2>{815},
                      Field<&TProjectHeader::NoteCount>{828},
                      Field<&TProjectHeader::LogoFile, ShortString<kFileLen>>{832},
                      Field<&TProjectHeader::LogoPos>{1088},
                      Field<&TProjectHeader::LogoTrans>{1092},
                      Field<&TProjectHeader::BGFile, ShortString<kFileLen>>{1096},
                      Field<&TProjectHeader::BGTrans>{1352},
                      Field<&TProjectHeader::FormWidth>{1356},
                      Field<&TProjectHeader::FormHeight>{1360},
                      Field<&TProjectHeader::DualMonitor>{1364},
                      Field<&TProjectHeader::Reserved3>{1365}};
  }
  friend bool operator==(const TProjectHeader&, const TProjectHeader&) = default;
};
static_assert(rec::RecordIsPacked<TProjectHeader>() && TProjectHeader::kSize == 1368);

// "VLT.dat". Texts are UTF-16.
//
// NoteColor holds the board's page-colour index (AppInfo.NoteColor, an
// index into NoteColors), not a colour value, although the player takes the
// field for a colour: the page images of the file carry the page's fill, so
// the player never needs the colour itself.
//
// ExtraText2 must stay empty (or at least its second unit below 256): the
// player first reads the file as the old 528-byte header, whose version
// short string starts at offset 160, inside that text, and only an empty
// short string there sends it to this layout.
struct TContentsHeader {
  uint8_t MediaKind = 0;    // 1 audio ("$Audio.wma"), 2 camera video ("$Video.wmv")
  std::u16string Title;     // the board leaves it empty
  std::u16string ExtraText1;
  double SaveDate = 0;
  std::array<uint8_t, 8> Reserved0{};
  std::u16string ExtraText2;
  double MediaDuration = 0;  // seconds
  std::u16string Version;    // "a.b.c.d" of the program that saved
  int32_t VideoWidth = 0;
  int32_t VideoHeight = 0;
  int32_t FormWidth = 0;
  int32_t FormHeight = 0;
  int32_t NoteColor = 0;
  std::u16string LogoFile;  // file name only
  int32_t LogoTrans = 0;
  int32_t LogoPos = 0;
  int32_t StartNote = 0;        // page shown when the recording was prepared (1-based)
  int32_t StartEventIndex = 0;  // slot 0's master count minus one then

  static constexpr std::size_t kSize = 851;
  static constexpr auto Fields() {
    using namespace rec;
    return std::tuple{Field<&TContentsHeader::MediaKind>{0},
                      Field<&TContentsHeader::Title, Utf16Text<50>>{1},
                      Field<&TContentsHeader::ExtraText1, Utf16Text<20>>{101},
                      Field<&TContentsHeader::SaveDate>{141},
                      Field<&TContentsHeader::Reserved0>{149},
                      Field<&TContentsHeader::ExtraText2, Utf16Text<50>>{157},
                      Field<&TContentsHeader::MediaDuration>{257},
                      Field<&TContentsHeader::Version, Utf16Text<20>>{265},
                      Field<&TContentsHeader::VideoWidth>{305},
                      Field<&TContentsHeader::VideoHeight>{309},
                      Field<&TContentsHeader::FormWidth>{313},
                      Field<&TContentsHeader::FormHeight>{317},
                      Field<&TContentsHeader::NoteColor>{321},
                      Field<&TContentsHeader::LogoFile, Utf16Text<255>>{325},
                      Field<&TContentsHeader::LogoTrans>{835},
                      Field<&TContentsHeader::LogoPos>{839},
                      Field<&TContentsHeader::StartNote>{843},
                      Field<&TContentsHeader::StartEventIndex>{847}};
  }
  friend bool operator==(const TContentsHeader&, const TContentsHeader&) = default;
};
static_assert(rec::RecordIsPacked<TContentsHeader>() && TContentsHeader::kSize == 851);

[[nodiscard]] TProjectHeader DecodeProjectHeader(std::span<const uint8_t, TProjectHeader::kSize> bytes);
[[nodiscard]] std::array<uint8_t, TProjectHeader::kSize> EncodeProjectHeader(const TProjectHeader& header);
[[nodiscard]] TContentsHeader DecodeContentsHeader(std::span<const uint8_t, TContentsHeader::kSize> bytes);
[[nodiscard]] std::array<uint8_t, TContentsHeader::kSize> EncodeContentsHeader(const TContentsHeader& header);

// A date-time as the headers store it: days since 1899-12-30, the fraction
// the local time of day.
[[nodiscard]] double DateTimeToRecord(const QDateTime& time);
[[nodiscard]] QDateTime RecordToDateTime(double value);

}  // namespace veltra
