// Opens arbitrary bytes as a 4.3 lesson the way the player does, without its
// window: the header is probed, the record files, text lists and play ranges
// are laid out as a play folder and loaded, and the lesson is replayed on a
// clock of the target's own to its end and jumped to positions taken from
// the input, drawing into small notes and a small view. Whatever the bytes,
// the loader either refuses the folder and leaves nothing, or hands on only
// values within the limits it promises; the replay never leaves its lists
// and reports only changes inside its view.
//
// The input is a control byte followed by chunks: a tag byte, a 16-bit
// little-endian length and the bytes. Tags 0..23 are the record files
// (family tag / 4: EM, FreePts, ED, ModifyEvent, ErasePts, EDSub; track
// tag % 4), 24 "StrData.dat", 25 "Notes.inx", 26 "CacheNotes.inx", 27
// "PlayRange.dat", 28 "VLT.dat", 29 jump positions (32-bit floats); chunks of
// one file are joined.
#include <unistd.h>

#include <QGuiApplication>
#include <QImageReader>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "FuzzSupport.h"
#include "platform/Archive.h"
#include "platform/Bitmap32.h"
#include "platform/CodePage.h"
#include "player/uContents43.h"
#include "player/uContentsHeader.h"
#include "player/uPlay43.h"

namespace {

using veltra::fuzz::TFuzzFolder;

namespace fs = std::filesystem;
using namespace veltra;
using namespace veltra::player43;

// Notes and views stay small, so that a run spends its time in the code
// rather than in filling pixels.
constexpr int kMaxFuzzNoteSide = 96;
constexpr int kDefaultNoteWidth = 64, kDefaultNoteHeight = 48;
// Replay steps per input, all tracks counted.
constexpr int kStepBudget = 20000;
constexpr int kMaxJumps = 8;
constexpr int kCodePage = 1252;

const char* const kFamilies[] = {"EM", "FreePts", "ED", "ModifyEvent", "ErasePts", "EDSub"};

// A broken promise names its line, then stops the run.
void CheckAt(bool ok, int line) {
  if (ok) return;
  std::fprintf(stderr, "fuzz_player: check at line %d failed\n", line);
  std::abort();
}
#define Check(ok) CheckAt((ok), __LINE__)

void EnsureApplication() {
  static int argc = 1;
  static char name[] = "fuzz_player";
  static char* argv[] = {name, nullptr};
  if (QCoreApplication::instance()) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication app(argc, argv);
  QImageReader::setAllocationLimit(16);
}

struct TLessonImage {
  uint8_t Control = 0;
  std::map<std::string, std::string> Files;
  std::vector<float> Jumps;
};

TLessonImage Split(const uint8_t* data, std::size_t size) {
  TLessonImage image;
  if (size == 0) return image;
  image.Control = data[0];
  std::size_t pos = 1;
  while (pos + 3 <= size) {
    const uint8_t tag = data[pos];
    std::size_t len = data[pos + 1] | (std::size_t{data[pos + 2]} << 8);
    pos += 3;
    len = std::min(len, size - pos);
    const std::string chunk(reinterpret_cast<const char*>(data + pos), len);
    pos += len;
    const int kind = tag % 32;
    if (kind < 24) {
      image.Files[std::string(kFamilies[kind / 4]) + "_" + std::to_string(kind % 4) + ".dat"] += chunk;
    } else if (kind == 24) {
      image.Files["StrData.dat"] += chunk;
    } else if (kind == 25) {
      image.Files["Notes.inx"] += chunk;
    } else if (kind == 26) {
      image.Files["CacheNotes.inx"] += chunk;
    } else if (kind == 27) {
      image.Files["PlayRange.dat"] += chunk;
    } else if (kind == 28) {
      image.Files["VLT.dat"] += chunk;
    } else if (kind == 29) {
      for (std::size_t i = 0; i + 4 <= chunk.size() && image.Jumps.size() < kMaxJumps; i += 4) {
        float v;
        std::memcpy(&v, chunk.data() + i, 4);
        image.Jumps.push_back(v);
      }
    }
  }
  return image;
}

// A small picture standing in for the note pictures the lesson lists.
const std::string& NotePictureBytes() {
  static const std::string bytes = [] {
    platform::TBitmap32 white(8, 6);
    white.Clear(0xFFFFFFFF);
    const fs::path file =
        fs::temp_directory_path() / ("fuzz-player-note-" + std::to_string(::getpid()) + ".png");
    if (!white.SaveToFile(file)) std::abort();
    std::ifstream in(file, std::ios::binary);
    std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::error_code ec;
    fs::remove(file, ec);
    return b;
  }();
  return bytes;
}

// The first few plain ".jpg" names of the note list get a picture; the rest
// are missing, as in a damaged lesson.
void WriteNotePictures(const fs::path& play, const std::string& list) {
  std::size_t start = 0;
  int written = 0;
  while (start < list.size() && written < 3) {
    std::size_t end = list.find('\n', start);
    if (end == std::string::npos) end = list.size();
    std::string_view line(list.data() + start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    start = end + 1;
    const std::u16string name = platform::FromCodePage(line, kCodePage);
    if (!IsPlainName43(name) || name.size() < 5 || name.substr(name.size() - 4) != u".jpg") continue;
    std::ofstream(play / fs::path(name), std::ios::binary) << NotePictureBytes();
    ++written;
  }
}

// What the loader promises of every value it hands on.
void CheckLoaded(const TContents43& doc) {
  const int32_t reach = CoordinateReach43(doc.NoteWidth, doc.NoteHeight);
  const auto within = [reach](TMyPoint p) { return std::abs(p.X) <= reach && std::abs(p.Y) <= reach; };
  const auto angle = [](float a) { return std::isfinite(a) && std::abs(a) < 360.0f; };
  const auto side = [](uint16_t v, int note) {
    return v == 0 || v == note || (v >= kMinNoteSide43 && v <= kMaxNoteSide43);
  };
  for (int t = 0; t < kTrackCount; ++t) {
    for (const auto& M : doc.MasterLists[t]) {
      Check(std::isfinite(M->MediaPos));
      Check(M->TouchIndex < kTrackCount);
    }
    for (const auto& D : doc.DetailLists[t]) {
      for (TMyPoint p : {D->osP, D->oeP, D->msP, D->meP}) Check(within(p));
      Check(within({D->OriginRF.X, D->OriginRF.Y}) && within({D->BoundRF.X, D->BoundRF.Y}));
      Check(D->PenWidth >= 0 && D->PenWidth <= kMaxPenWidth43);
      Check(angle(D->Angle));
      Check(side(D->NoteWidth, doc.NoteWidth) && side(D->NoteHeight, doc.NoteHeight));
    }
    for (const auto& p : doc.FreePenLists[t]) {
      Check(within(p->oP) && within(p->mP));
      Check(std::isfinite(p->MediaPos));
      Check(p->Press >= 0 && p->Press <= kMaxPenWidth43);
    }
    for (const auto& p : doc.ErasePointsLists[t]) Check(within(p->oP) && std::isfinite(p->MediaPos));
    for (const auto& E : doc.ModifyEventLists[t]) {
      Check(within(E->msP) && within(E->meP) && within({E->BoundRF.X, E->BoundRF.Y}));
      Check(std::isfinite(E->MediaPos) && angle(E->Angle));
    }
    for (const auto& S : doc.DetailSubLists[t]) {
      Check(within({S->BoundRF.X, S->BoundRF.Y}) && angle(S->Angle) && S->Size <= kMaxPenWidth43);
    }
  }
  for (const TPlayRange& r : doc.PlayRanges) Check(r.StartPos >= 0 && r.EndPos > r.StartPos);
}

struct TFuzzClock : IPlayClock43 {
  int State = kMediaPlaying;
  double Pos = 0;
  int PlayState() const override { return State; }
  double Position() const override { return Pos; }
  void Play() override { State = kMediaPlaying; }
  void Pause() override { State = kMediaPaused; }
  void Stop() override { State = kMediaStopped; }
};

void CheckCursors(const TContents43& doc) {
  for (int t = 0; t < kTrackCount; ++t) {
    Check(doc.MasterCursor[t] >= 0 && doc.MasterCursor[t] <= static_cast<int>(doc.MasterLists[t].size()));
    Check(doc.FreePenCursor[t] >= 0 && doc.FreePenCursor[t] <= static_cast<int>(doc.FreePenLists[t].size()));
    Check(doc.EraseCursor[t] >= 0 && doc.EraseCursor[t] <= static_cast<int>(doc.ErasePointsLists[t].size()));
  }
}

void CheckChanges(TPlayer43& player, const TContents43& doc) {
  const TViewChanges43 changes = player.TakeViewChanges();
  for (const TRect& r : changes.Rects) {
    Check(r.Left >= 0 && r.Top >= 0 && r.Right <= doc.ViewBmp.Width() && r.Bottom <= doc.ViewBmp.Height());
    Check(r.Width() > 0 && r.Height() > 0);
  }
  if (changes.ScrollTo)
    Check(*changes.ScrollTo >= 0 && *changes.ScrollTo <= std::max(doc.ViewBmp.Height(), 0));
  for (const TLightPenOverlay43& o : player.LightPenOverlay()) Check(std::isfinite(o.Width));
}

// Steps every track at the clock's position until none moves any more.
void StepAll(TPlayer43& player, const TContents43& doc, int& budget) {
  while (budget > 0) {
    const auto before = std::tuple{doc.MasterCursor, doc.FreePenCursor, doc.EraseCursor, doc.DetailCursor};
    for (int t = 0; t < kTrackCount; ++t, --budget) player.PlayStep(t);
    CheckCursors(doc);
    if (std::tuple{doc.MasterCursor, doc.FreePenCursor, doc.EraseCursor, doc.DetailCursor} == before) return;
  }
}

double LessonEnd(const TContents43& doc) {
  double end = 0;
  for (const auto& list : doc.MasterLists)
    for (const auto& M : list) end = std::max<double>(end, M->MediaPos);
  for (const auto& list : doc.FreePenLists)
    for (const auto& p : list) end = std::max<double>(end, p->MediaPos);
  return std::min(end, 3600.0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EnsureApplication();
  static const TFuzzFolder sandbox("player");
  const fs::path play = sandbox.Path() / "play";
  const fs::path cache = sandbox.Path() / "cache2";
  std::error_code ec;
  fs::remove_all(play, ec);
  fs::remove_all(cache, ec);
  if (!fs::create_directory(play) || !fs::create_directory(cache)) std::abort();

  const TLessonImage image = Split(data, size);

  // The header: what it is refused for, and the note it gives when accepted.
  int noteWidth = kDefaultNoteWidth, noteHeight = kDefaultNoteHeight;
  platform::TColor32 noteColor = 0xFFFFFFFF;
  if (const auto header = image.Files.find("VLT.dat"); header != image.Files.end()) {
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(header->second.data()),
                                         header->second.size());
    const player::TContentsProbe probe = player::ProbeContentsHeader(bytes);
    if (probe.Kind == player::TContentsKind::None) {
      Check(!probe.Problem.empty());
    } else {
      const auto& h = probe.Info;
      Check(h.NoteWidth > 0 && h.NoteHeight > 0 && h.NoteWidth <= player::kMaxNoteSide &&
            h.NoteHeight <= player::kMaxNoteSide);
      Check(h.LogoFile.empty() || platform::IsPlainMemberName(platform::Utf16ToUtf8(h.LogoFile)));
      noteWidth = std::min(h.NoteWidth, kMaxFuzzNoteSide);
      noteHeight = std::min(h.NoteHeight, kMaxFuzzNoteSide);
      noteColor = platform::ColorRefToARGB(static_cast<platform::TWinColor>(h.NoteBColor), 255);
    }
  }

  for (const auto& [name, bytes] : image.Files) std::ofstream(play / name, std::ios::binary) << bytes;
  if (const auto list = image.Files.find("Notes.inx"); list != image.Files.end())
    WriteNotePictures(play, list->second);

  TContents43 doc;
  doc.WorkFolder = play;
  doc.CacheFolder2 = cache;
  doc.NoteWidth = noteWidth;
  doc.NoteHeight = noteHeight;
  doc.NoteColor = noteColor;
  doc.CodePage = kCodePage;
  std::u16string error;
  if (!doc.LoadContents(&error)) {
    Check(!doc.Loaded && !error.empty());
    for (const auto& list : doc.MasterLists) Check(list.empty());
    return 0;
  }
  CheckLoaded(doc);
  CheckCursors(doc);

  TFuzzClock clock;
  TPlayer43 player(doc, clock);
  const int viewWidth = 24 + (image.Control & 0x1F), viewHeight = 16 + ((image.Control >> 5) & 0x07) * 4;
  player.SetView(viewWidth, viewHeight, (image.Control & 0x80) != 0);
  player.SetScroll(image.Control & 0x0F, viewHeight / 2);
  CheckChanges(player, doc);

  // Play to the end in a few leaps of the clock.
  int budget = kStepBudget;
  const double end = LessonEnd(doc);
  for (int k = 0; k <= 8 && budget > 0; ++k) {
    clock.Pos = k == 8 ? end + 1 : end * k / 8;
    StepAll(player, doc, budget);
    CheckChanges(player, doc);
  }

  // Jumps to the input's positions (and a few of the lesson's own).
  std::vector<double> jumps(image.Jumps.begin(), image.Jumps.end());
  if (jumps.empty()) jumps = {end / 2, 0.0, end + 1};
  for (const double pos : jumps) {
    clock.Pos = pos;
    clock.State = kMediaPaused;
    player.JumpContents();
    CheckCursors(doc);
    CheckChanges(player, doc);
    clock.State = kMediaPlaying;
    if (budget > 0) {
      int steps = std::min(budget, 400);
      budget -= steps;
      StepAll(player, doc, steps);
    }
    player.JumpContentsSimulate();
    CheckCursors(doc);
    CheckChanges(player, doc);
  }
  player.ResetPlay();
  CheckCursors(doc);
  player.Close();
  Check(!doc.Loaded && doc.ViewBmp.Empty());
  return 0;
}
