// Opens arbitrary bytes as an unpacked 4.1.18 (or 4.2) lesson the way the
// player does, without its window: the record files of the four pen users
// and the note lists are laid out as a play folder and loaded, then the
// lesson is replayed on a clock of the target's own to its end and jumped to
// positions taken from the input, drawing into small notes and a small
// view. Whatever the bytes, the loader either refuses the folder and leaves
// nothing, or loads a document whose cursors stand inside its lists; the
// replay never leaves its lists, reports only changes inside its view, and
// a jump leaves every cursor where playing to the same position leaves it.
//
// Tags (see FuzzLesson.h): 0..19 the record files (family tag / 4: MainEvt,
// Pts, RecHeader, RecDetail, RecPts; pen user tag % 4), 20 "Notes.inx",
// 21 "CacheNotes.inx", 22 jump positions (32-bit floats).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "FuzzLesson.h"
#include "FuzzSupport.h"
#include "platform/CodePage.h"
#include "player/uContents41181.h"
#include "player/uPlay41181.h"
#include "shared/uEvent_41181.h"

namespace {

namespace fs = std::filesystem;
using namespace veltra;
using namespace veltra::player41;
using veltra::fuzz::TFuzzClock;
using veltra::fuzz::TFuzzFolder;

#define Check(ok) veltra::fuzz::CheckAt((ok), "fuzz_contents41181", __LINE__)

constexpr int kCodePage = 1252;
// Replay steps per input, all writers counted.
constexpr int kStepBudget = 20000;
constexpr std::size_t kMaxJumps = 8;
constexpr uint8_t kNotesTag = 20, kCacheNotesTag = 21, kJumpsTag = 22;

void CheckCursors(const TContents41181& doc) {
  for (int u = 0; u < kWriterCount; ++u)
    Check(doc.EventCursor[u] >= 0 && doc.EventCursor[u] <= static_cast<int>(doc.RecHeaderLists[u].size()));
  Check(doc.CurrNote >= -1 && doc.CurrNote < static_cast<int>(doc.NoteFileList.size()));
  Check(doc.CurrNote < 0 || doc.NoteFileList[static_cast<std::size_t>(doc.CurrNote)] == doc.CurrNoteName);
}

void CheckChanges(TPlayer41181& player, const TContents41181& doc) {
  Check(veltra::fuzz::ChangesInside(player.TakeViewChanges(), doc.Canvas.ViewBmp));
  for (const auto& o : player.LightPenOverlay()) Check(std::isfinite(o.Width));
}

// Steps every writer at the clock's position until no cursor moves any more.
void StepAll(TPlayer41181& player, const TContents41181& doc, int& budget) {
  while (budget > 0) {
    const auto before = doc.EventCursor;
    for (int u = 0; u < kWriterCount; ++u, --budget) player.PlayStep(u);
    CheckCursors(doc);
    bool busy = false;
    for (int u = 0; u < kWriterCount; ++u) busy = busy || player.StepBusy(u);
    if (doc.EventCursor == before && !busy) return;
  }
}

double LessonEnd(const TContents41181& doc) {
  double end = 0;
  for (const auto& list : doc.RecHeaderLists)
    for (const auto& h : list)
      if (std::isfinite(h->MediaPos)) end = std::max(end, h->MediaPos);
  return std::min(end, 3600.0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  veltra::fuzz::EnsureGuiApplication("fuzz_contents41181");
  static const TFuzzFolder sandbox("contents41181");
  const fs::path play = sandbox.Path() / "play";
  const fs::path cache = sandbox.Path() / "cache2";
  std::error_code ec;
  fs::remove_all(play, ec);
  fs::remove_all(cache, ec);
  if (!fs::create_directory(play) || !fs::create_directory(cache)) std::abort();

  const veltra::fuzz::TTaggedInput input = veltra::fuzz::SplitTagged(data, size);
  for (const auto& [tag, bytes] : input.Chunks) {
    const int kind = tag % 32;
    fs::path name;
    if (kind < 20)
      name = fs::path(fmt41181::RecordFileName(static_cast<fmt41181::TRecordFile>(kind / 4), kind % 4));
    else if (kind == kNotesTag)
      name = "Notes.inx";
    else if (kind == kCacheNotesTag)
      name = "CacheNotes.inx";
    else
      continue;
    std::ofstream(play / name, std::ios::binary | std::ios::app) << bytes;
  }
  if (const auto notes = input.Chunks.find(kNotesTag); notes != input.Chunks.end())
    veltra::fuzz::WriteNotePictures(play, notes->second, kCodePage,
                                    [](const std::u16string& n) { return IsPlainRecordName(n); });

  const int noteWidth = 16 + (input.Control & 0x3F), noteHeight = 12 + ((input.Control >> 2) & 0x3F);
  TContents41181 doc;
  doc.WorkFolder = play;
  doc.CacheFolder2 = cache;
  doc.NoteWidth = noteWidth;
  doc.NoteHeight = noteHeight;
  doc.CodePage = kCodePage;
  std::u16string error;
  if (!doc.LoadContents(&error)) {
    Check(!doc.Loaded && !error.empty());
    for (int u = 0; u < kWriterCount; ++u)
      Check(doc.DrawObjLists[u].empty() && doc.RecHeaderLists[u].empty());
    return 0;
  }
  CheckCursors(doc);

  TFuzzClock clock;
  TPlayer41181 player(doc, clock);
  const int viewWidth = 24 + (input.Control & 0x1F), viewHeight = 16 + ((input.Control >> 5) & 0x07) * 4;
  player.SetView(viewWidth, viewHeight, (input.Control & 0x80) != 0);
  player.SetScroll(input.Control & 0x0F, viewHeight / 2);
  player.ResetPlay();
  CheckCursors(doc);
  CheckChanges(player, doc);

  // Play to the end in a few leaps of the clock.
  int budget = kStepBudget;
  const double end = LessonEnd(doc);
  for (int k = 0; k <= 8 && budget > 0; ++k) {
    clock.Pos = k == 8 ? end + 1 : end * k / 8;
    StepAll(player, doc, budget);
    CheckChanges(player, doc);
  }

  // Jumps to the input's positions (and a few of the lesson's own); after
  // playing on from each jump, a second jump to where the play stopped puts
  // the cursors where the play left them.
  std::vector<double> jumps;
  if (const auto j = input.Chunks.find(kJumpsTag); j != input.Chunks.end())
    for (float v : veltra::fuzz::FloatsOf(j->second, kMaxJumps)) jumps.push_back(v);
  if (jumps.empty()) jumps = {end / 2, 0.0, end + 1};
  for (const double pos : jumps) {
    clock.Pos = pos;
    clock.State = kMediaPaused;
    player.JumpContents();
    CheckCursors(doc);
    CheckChanges(player, doc);
    clock.State = kMediaPlaying;
    if (budget <= 0) continue;
    int steps = std::min(budget, 400);
    budget -= steps;
    StepAll(player, doc, steps);
    if (steps <= 0) continue;  // stopped by the budget, not by the lesson
    const auto played = doc.EventCursor;
    clock.State = kMediaPaused;
    player.JumpContents();
    CheckCursors(doc);
    CheckChanges(player, doc);
    if (std::isfinite(pos)) Check(doc.EventCursor == played);
    clock.State = kMediaPlaying;
  }
  player.ResetPlay();
  CheckCursors(doc);
  player.Close();
  return 0;
}
