// The header "VLT.dat" of a contents file as the player reads it: the
// 528-byte layout of the 4.1 versions, the board's 851-byte layout, the
// choice between the two, the version rule that picks the player of a file,
// and the checks that keep a damaged header from reaching the loaders.
//
// The player keeps every header in the 528-byte form (`TContentsHeaderOld`),
// with its texts in Unicode: a board header is converted field by field
// without passing its texts through an 8-bit code page, so a title or logo
// name in any script survives. Widget-free; used by the main window's
// opening and by the fuzz target.
#pragma once

#include <array>
#include <filesystem>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>

#include "platform/CodePage.h"
#include "shared/RecordLayout.h"
#include "shared/uProjectHeader.h"

namespace veltra::player {

// ---------------------------------------------------------------- codecs

// A short string of N characters whose bytes are text in the code page of
// the record files of this run (platform::ActiveCodePage); the member holds
// the text in Unicode.
template <std::size_t N>
struct CodePageString {
  static_assert(N >= 1 && N <= 255);
  static constexpr std::size_t kSize = N + 1;
  static std::u16string Get(const std::uint8_t* p) {
    return rec::TextFromShortString(rec::GetShortString(p, N), platform::ActiveCodePage());
  }
  static void Put(std::uint8_t* p, const std::u16string& v) {
    rec::PutShortString(p, N, rec::ShortStringFromText(v, N, platform::ActiveCodePage()));
  }
};

// ---------------------------------------------------------------- layouts

// "VLT.dat" of the 4.1 versions, and the form in which the player keeps the
// header of the open contents (`ContentsInfo`). Integers are 32-bit signed.
struct TContentsHeaderOld {
  static constexpr std::size_t kSize = 528;

  std::uint8_t MediaKind = 0;  // 1 audio, 2 video
  std::u16string Title;        // at most 50 characters
  std::u16string Text52;       // at most 20; not read by the player
  std::array<std::uint8_t, 7> Pad73{};
  std::int32_t Int80 = 0, Int84 = 0, Int88 = 0, Int92 = 0;  // not read by the player
  std::u16string Text96;  // at most 50; not read by the player
  std::array<std::uint8_t, 5> Pad147{};
  std::int32_t Int152 = 0, Int156 = 0;  // not read by the player
  std::u16string Version;               // "a.b.c.d", at most 20 characters
  std::array<std::uint8_t, 3> Pad181{};
  std::int32_t VideoWidth = 0, VideoHeight = 0;  // of the recording; not read by the player
  std::int32_t NoteWidth = 0, NoteHeight = 0;    // note size in pixels
  std::int32_t NoteBColor = 0;                   // note background colour
  std::u16string LogoFile;                       // plain file name in the play folder, at most 255
  std::int32_t LogoTrans = 0;                    // logo alpha 0..255
  std::int32_t LogoPos = 0;                      // 1..9
  std::int32_t StartNote = 0;                    // first note, 1-based
  std::int32_t Int472 = 0;                       // not read by the player
  std::array<std::uint8_t, 52> Reserved476{};

  static constexpr auto Fields() {
    using H = TContentsHeaderOld;
    using rec::Field;
    return std::make_tuple(
        Field<&H::MediaKind>{0}, Field<&H::Title, CodePageString<50>>{1},
        Field<&H::Text52, CodePageString<20>>{52}, Field<&H::Pad73>{73}, Field<&H::Int80>{80},
        Field<&H::Int84>{84}, Field<&H::Int88>{88}, Field<&H::Int92>{92},
        Field<&H::Text96, CodePageString<50>>{96}, Field<&H::Pad147>{147}, Field<&H::Int152>{152},
        Field<&H::Int156>{156}, Field<&H::Version, CodePageString<20>>{160}, Field<&H::Pad181>{181},
        Field<&H::VideoWidth>{184}, Field<&H::VideoHeight>{188}, Field<&H::NoteWidth>{192},
        Field<&H::NoteHeight>{196}, Field<&H::NoteBColor>{200}, Field<&H::LogoFile, CodePageString<255>>{204},
        Field<&H::LogoTrans>{460}, Field<&H::LogoPos>{464}, Field<&H::StartNote>{468}, Field<&H::Int472>{472},
        Field<&H::Reserved476>{476});
  }
};
static_assert(rec::RecordIsPacked<TContentsHeaderOld>());

// The board's header in the form the player keeps.
// (The board's 851-byte layout is veltra::TContentsHeader of the shared
// units.)
[[nodiscard]] TContentsHeaderOld ConvertContentsHeader(const TContentsHeader& header);

// ---------------------------------------------------------------- versions

// Which player reads a file: 0 none, 1 the 4.1.18/4.2 player, 2 the
// 4.1.17.10/.11 player, 3 the 4.3 player (4.3 and every later 4.x).
enum class TContentsKind : std::uint8_t { None = 0, V41181 = 1, V411710 = 2, V43 = 3 };

// The four numbers of a version text "a.b.c.d" (decimal digits only, each
// fitting 32 bits); nothing for any other text.
[[nodiscard]] std::optional<std::array<std::int32_t, 4>> ParseContentsVersion(std::u16string_view text);

// The version rule: the player of a version text; None for an unsupported
// or malformed text.
[[nodiscard]] TContentsKind ContentsKindOf(std::u16string_view versionText);

// ---------------------------------------------------------------- reading

// The largest note side and area the player accepts; beyond them a header
// is taken as damaged rather than sizing bitmaps from it.
constexpr std::int32_t kMaxNoteSide = 16384;
constexpr std::int64_t kMaxNotePixels = std::int64_t{8192} * 8192;

struct TContentsProbe {
  TContentsKind Kind = TContentsKind::None;
  TContentsHeaderOld Info;     // valid when Kind is not None
  bool BoardLayout = false;    // the header was the board's 851-byte layout
  std::string Problem;         // why the header was refused (English, for traces)
};

// Reads "VLT.dat" from its bytes. The 528-byte layout is taken when its
// version text is well formed and begins 4.1 or 4.2; otherwise a file of at
// least 851 bytes is read in the board's layout. Refused (Kind None, with a
// Problem): a header too short for its layout, an unsupported or malformed
// version, a note size of 0 or beyond the bounds above. A logo name that is
// not a plain file name is dropped (the contents plays without its logo).
[[nodiscard]] TContentsProbe ProbeContentsHeader(std::span<const std::uint8_t> bytes);

// The largest "VLT.dat" read; a real one has 528 or 851 bytes.
constexpr std::uint64_t kMaxHeaderBytes = 64 * 1024;

// Reads the header of a contents archive into memory and probes it. Refused
// as well: an archive that cannot be opened, one with any member that
// could not be extracted safely (a path, a link, a folder, an encrypted or
// damaged entry), and one without "VLT.dat" at its top level.
[[nodiscard]] TContentsProbe ProbeContentsFile(const std::filesystem::path& archive);

}  // namespace veltra::player
