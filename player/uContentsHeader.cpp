#include "player/uContentsHeader.h"

#include "platform/Archive.h"
#include "platform/CodePage.h"
#include "shared/uOutsideName.h"

#include <bit>
#include <tuple>
#include <utility>

namespace veltra::player {

namespace {

// The low and high 32 bits of a double as the 4.1 layout holds them.
std::pair<std::int32_t, std::int32_t> Halves(double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  return {static_cast<std::int32_t>(bits & 0xFFFFFFFFu), static_cast<std::int32_t>(bits >> 32)};
}

}  // namespace

TContentsHeaderOld ConvertContentsHeader(const TContentsHeader& h) {
  TContentsHeaderOld o;
  o.MediaKind = h.MediaKind;
  o.Title = h.Title;
  o.Text52 = h.ExtraText1;
  std::tie(o.Int80, o.Int84) = Halves(h.SaveDate);
  o.Int88 = rec::GetLE<std::int32_t>(h.Reserved0.data());
  o.Int92 = rec::GetLE<std::int32_t>(h.Reserved0.data() + 4);
  o.Text96 = h.ExtraText2;
  std::tie(o.Int152, o.Int156) = Halves(h.MediaDuration);
  o.Version = h.Version;
  o.VideoWidth = h.VideoWidth;
  o.VideoHeight = h.VideoHeight;
  o.NoteWidth = h.FormWidth;
  o.NoteHeight = h.FormHeight;
  o.NoteBColor = h.NoteColor;
  o.LogoFile = h.LogoFile;
  o.LogoTrans = h.LogoTrans;
  o.LogoPos = h.LogoPos;
  o.StartNote = h.StartNote;
  o.Int472 = h.StartEventIndex;
  return o;
}

std::optional<std::array<std::int32_t, 4>> ParseContentsVersion(std::u16string_view text) {
  std::array<std::int32_t, 4> parts{};
  std::size_t part = 0;
  std::int64_t value = 0;
  std::size_t digits = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == u'.') {
      if (digits == 0 || part == parts.size()) return std::nullopt;
      parts[part++] = static_cast<std::int32_t>(value);
      value = 0;
      digits = 0;
      continue;
    }
    const char16_t c = text[i];
    if (c < u'0' || c > u'9') return std::nullopt;
    value = value * 10 + (c - u'0');
    if (++digits > 10 || value > INT32_MAX) return std::nullopt;
  }
  if (part != parts.size()) return std::nullopt;
  return parts;
}

TContentsKind ContentsKindOf(std::u16string_view versionText) {
  const auto v = ParseContentsVersion(versionText);
  if (!v) return TContentsKind::None;
  const auto [a, b, c, d] = *v;
  // Later rules replace earlier matches.
  TContentsKind kind = TContentsKind::None;
  if (a == 4 && b == 1 && c == 18 && d >= 1) kind = TContentsKind::V41181;
  if (a == 4 && b >= 2) kind = TContentsKind::V41181;
  if (a == 4 && b >= 3) kind = TContentsKind::V43;
  if (a == 4 && b == 1 && c == 17 && d >= 10 && d <= 11) kind = TContentsKind::V411710;
  return kind;
}

namespace {

bool IsOldLayoutVersion(std::u16string_view text) {
  const auto v = ParseContentsVersion(text);
  return v && (*v)[0] == 4 && ((*v)[1] == 1 || (*v)[1] == 2);
}

std::string Utf8(std::u16string_view text) { return platform::Utf16ToUtf8(text); }

}  // namespace

TContentsProbe ProbeContentsHeader(std::span<const std::uint8_t> bytes) {
  TContentsProbe probe;
  auto refuse = [&probe](std::string why) {
    probe.Kind = TContentsKind::None;
    probe.Problem = std::move(why);
    return probe;
  };

  // A current board header can hold any character at offset 160 (its text
  // at 157 may be in any script), so the old layout is taken only when it
  // really carries an old version there.
  bool haveOld = false;
  if (bytes.size() >= TContentsHeaderOld::kSize) {
    probe.Info = rec::DecodeRecord<TContentsHeaderOld>(bytes.first<TContentsHeaderOld::kSize>());
    haveOld = IsOldLayoutVersion(probe.Info.Version);
  }
  if (!haveOld) {
    if (bytes.size() < TContentsHeader::kSize)
      return refuse("header of " + std::to_string(bytes.size()) + " bytes is too short");
    probe.Info = ConvertContentsHeader(rec::DecodeRecord<TContentsHeader>(bytes.first<TContentsHeader::kSize>()));
    probe.BoardLayout = true;
  }

  const TContentsHeaderOld& h = probe.Info;
  const TContentsKind kind = ContentsKindOf(h.Version);
  if (kind == TContentsKind::None) return refuse("unsupported version \"" + Utf8(h.Version) + "\"");
  if (h.NoteWidth <= 0 || h.NoteHeight <= 0 || h.NoteWidth > kMaxNoteSide || h.NoteHeight > kMaxNoteSide ||
      std::int64_t{h.NoteWidth} * h.NoteHeight > kMaxNotePixels)
    return refuse("note size " + std::to_string(h.NoteWidth) + " x " + std::to_string(h.NoteHeight));
  // The logo's name is joined to the play folder: only a name a file can
  // bear, and that stays in the folder, is kept.
  if (!probe.Info.LogoFile.empty() &&
      (!IsPlainOutsideName(probe.Info.LogoFile) || !platform::IsPlainMemberName(Utf8(probe.Info.LogoFile))))
    probe.Info.LogoFile.clear();
  probe.Kind = kind;
  return probe;
}

TContentsProbe ProbeContentsFile(const std::filesystem::path& archive) {
  TContentsProbe probe;
  platform::TZipReader reader(archive);
  if (!reader.IsOpen()) {
    probe.Problem = reader.Error();
    return probe;
  }
  // One hostile or broken entry refuses the whole file before anything of
  // the open contents is given up: its extraction would be refused later.
  for (const auto& member : reader.Members()) {
    if (!member.Problem.empty()) {
      probe.Problem = member.Problem;
      return probe;
    }
  }
  const platform::TZipData header = reader.ReadMember("VLT.dat", kMaxHeaderBytes);
  if (!header.Ok()) {
    probe.Problem = header.Error;
    return probe;
  }
  return ProbeContentsHeader(header.Bytes);
}

}  // namespace veltra::player
