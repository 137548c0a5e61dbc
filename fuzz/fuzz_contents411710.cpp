// Opens arbitrary bytes as an unpacked 4.1.17 lesson the way the player
// does, without its window: the five record files and the note list are laid
// out as a play folder and loaded, then the lesson is replayed on a clock of
// the target's own to its end and jumped to positions taken from the input,
// drawing into small notes and a small view. Whatever the bytes, the loader
// either refuses the folder and leaves nothing, or loads a document whose
// cursor stands inside its timeline; the replay never leaves its lists,
// shows only listed notes, keeps its zoom within the zooms a lesson may
// set, reports only changes inside its view, and a jump leaves the cursor
// where playing to the same position leaves it.
//
// Tags (see FuzzLesson.h): 0..4 the record files (MainEvt, Pts, RecHeader,
// RecDetail, RecPts), 5 "Notes.inx", 6 jump positions (32-bit floats); the
// control byte also picks the note shown first.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "FuzzLesson.h"
#include "FuzzSupport.h"
#include "player/uContents411710.h"
#include "player/uPlay411710.h"
#include "shared/uEvent_41181.h"

namespace {

namespace fs = std::filesystem;
using namespace veltra;
using namespace veltra::player41;
using veltra::fuzz::TFuzzClock;
using veltra::fuzz::TFuzzFolder;

#define Check(ok) veltra::fuzz::CheckAt((ok), "fuzz_contents411710", __LINE__)

constexpr int kCodePage = 1252;
constexpr int kStepBudget = 20000;
constexpr std::size_t kMaxJumps = 8;
constexpr uint8_t kNotesTag = 5, kJumpsTag = 6;

void CheckState(const TContents411710& doc) {
  Check(doc.EventCursor >= 0 && doc.EventCursor <= static_cast<int>(doc.RecHeaderLists.size()));
  Check(doc.CurrNote == -1 || doc.IsNote(doc.CurrNote));
  Check(doc.NoteZoom == 1.0f || (doc.NoteZoom >= kMinZoom411710 && doc.NoteZoom <= kMaxZoom411710));
}

void CheckChanges(TPlayer411710& player, const TContents411710& doc) {
  Check(veltra::fuzz::ChangesInside(player.TakeViewChanges(), doc.Canvas.ViewBmp));
  for (const auto& o : player.LightPenOverlay()) Check(std::isfinite(o.Width));
}

void StepAll(TPlayer411710& player, const TContents411710& doc, int& budget) {
  while (budget > 0) {
    const int before = doc.EventCursor;
    player.PlayStep();
    --budget;
    CheckState(doc);
    if (doc.EventCursor == before && !player.StepBusy()) return;
  }
}

double LessonEnd(const TContents411710& doc) {
  double end = 0;
  for (const auto& h : doc.RecHeaderLists)
    if (std::isfinite(h.MediaPos)) end = std::max(end, h.MediaPos);
  return std::min(end, 3600.0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  veltra::fuzz::EnsureGuiApplication("fuzz_contents411710");
  static const TFuzzFolder sandbox("contents411710");
  const fs::path play = sandbox.Path() / "play";
  std::error_code ec;
  fs::remove_all(play, ec);
  if (!fs::create_directory(play)) std::abort();

  const veltra::fuzz::TTaggedInput input = veltra::fuzz::SplitTagged(data, size);
  for (const auto& [tag, bytes] : input.Chunks) {
    const int kind = tag % 8;
    fs::path name;
    if (kind < 5)
      name = fs::path(fmt41181::RecordFileName(static_cast<fmt41181::TRecordFile>(kind), 0));
    else if (kind == kNotesTag)
      name = "Notes.inx";
    else
      continue;
    std::ofstream(play / name, std::ios::binary | std::ios::app) << bytes;
  }
  if (const auto notes = input.Chunks.find(kNotesTag); notes != input.Chunks.end())
    veltra::fuzz::WriteNotePictures(play, notes->second, kCodePage,
                                    [](const std::u16string& n) { return IsPlainRecordName(n); });

  TContents411710 doc;
  doc.WorkFolder = play;
  doc.NoteWidth = 16 + (input.Control & 0x3F);
  doc.NoteHeight = 12 + ((input.Control >> 2) & 0x3F);
  doc.FirstNote = (input.Control >> 4) - 2;  // -2..13: before, on and past the list
  doc.CodePage = kCodePage;
  std::u16string error;
  if (!doc.LoadContents(&error)) {
    Check(!doc.Loaded && !error.empty());
    Check(doc.DrawObjLists.empty() && doc.RecHeaderLists.empty() && doc.NoteFileList.empty());
    return 0;
  }
  CheckState(doc);

  TFuzzClock clock;
  TPlayer411710 player(doc, clock);
  const int viewWidth = 24 + (input.Control & 0x1F), viewHeight = 16 + ((input.Control >> 5) & 0x07) * 4;
  player.SetView(viewWidth, viewHeight, (input.Control & 0x80) != 0);
  player.SetScroll(input.Control & 0x0F, viewHeight / 2);
  player.ResetPlay();
  CheckState(doc);
  CheckChanges(player, doc);

  int budget = kStepBudget;
  const double end = LessonEnd(doc);
  for (int k = 0; k <= 8 && budget > 0; ++k) {
    clock.Pos = k == 8 ? end + 1 : end * k / 8;
    StepAll(player, doc, budget);
    CheckChanges(player, doc);
  }

  std::vector<double> jumps;
  if (const auto j = input.Chunks.find(kJumpsTag); j != input.Chunks.end())
    for (float v : veltra::fuzz::FloatsOf(j->second, kMaxJumps)) jumps.push_back(v);
  if (jumps.empty()) jumps = {end / 2, 0.0, end + 1};
  for (const double pos : jumps) {
    clock.Pos = pos;
    clock.State = player43::kMediaPaused;
    player.JumpContents();
    CheckState(doc);
    CheckChanges(player, doc);
    clock.State = player43::kMediaPlaying;
    if (budget <= 0) continue;
    int steps = std::min(budget, 400);
    budget -= steps;
    StepAll(player, doc, steps);
    if (steps <= 0) continue;  // stopped by the budget, not by the lesson
    const int played = doc.EventCursor;
    clock.State = player43::kMediaPaused;
    player.JumpContents();
    CheckState(doc);
    CheckChanges(player, doc);
    if (std::isfinite(pos)) Check(doc.EventCursor == played);
    clock.State = player43::kMediaPlaying;
  }
  player.ResetPlay();
  CheckState(doc);
  player.Close();
  return 0;
}
