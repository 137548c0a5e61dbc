/*
 * Adapts three pairs of document and event player, one per contents version, to the single
 * interface the window drives. The template forwards the calls that carry the same name in every
 * pair; the three final classes add what differs: where the bitmaps and the current note lie,
 * which writers exist, and how note numbers are translated. An engine keeps no state of its own,
 * so each answer reflects the document and player at the moment of the call. The factory functions
 * at the end are the only way to obtain these classes from outside, as the classes are local to
 * this unit.
 */
#include "player/uReplayEngine.h"

#include "player/uContents411710.h"
#include "player/uContents41181.h"
#include "player/uPlay411710.h"
#include "player/uPlay41181.h"

namespace veltra::player {

namespace {

// What every version's document and event player answer by the same names:
// whether a document is loaded, the view, the jumps and resets, closing and
// the end of the repeat range.
template <typename Doc, typename Player>
class TReplayEngineOf : public IReplayEngine {
 public:
  // Only references are kept: the document and the player must outlive the engine.
  TReplayEngineOf(Doc& doc, Player& player) : FDoc(doc), FPlayer(player) {}

  bool Loaded() const override { return FDoc.Loaded; }

  void SetView(int width, int height, bool scrolls) override { FPlayer.SetView(width, height, scrolls); }
  void SetScroll(int pos, int visibleHeight) override { FPlayer.SetScroll(pos, visibleHeight); }
  void RecreateViewBmp() override { FPlayer.RecreateViewBmp(); }
  player43::TViewChanges43 TakeViewChanges() override { return FPlayer.TakeViewChanges(); }
  std::vector<player43::TLightPenOverlay43> LightPenOverlay() const override {
    return FPlayer.LightPenOverlay();
  }

  void JumpContents() override { FPlayer.JumpContents(); }
  void ResetPlay() override { FPlayer.ResetPlay(); }
  void Close() override { FPlayer.Close(); }
  // Stored straight in the player's field without a check, so a negative position passes through
  // unchanged as "no repeat range".
  void SetSelEnd(double pos) override { FPlayer.SelEnd = pos; }

 protected:
  Doc& FDoc;
  Player& FPlayer;
};

class TReplayEngine43 final : public TReplayEngineOf<player43::TContents43, player43::TPlayer43> {
 public:
  using TReplayEngineOf::TReplayEngineOf;

  platform::TBitmap32& NoteBmp() override { return FDoc.NoteBmp; }
  platform::TBitmap32& ViewBmp() override { return FDoc.ViewBmp; }
  int CurrNote() const override { return FDoc.CurrNoteIndex; }

  bool Ticks(int writer) const override {
    // The range check has to come first, because writer is used as an index of MasterLists. For a
    // loaded document whose list 2 is empty, Ticks(0) is true and Ticks(2) is false.
    if (writer < 0 || writer >= player43::kTrackCount) return false;
    return writer == 0 ? FDoc.Loaded : !FDoc.MasterLists[writer].empty();
  }
  bool StepBusy(int writer) const override { return FPlayer.StepBusy(writer); }
  void PlayStep(int writer) override { FPlayer.PlayStep(writer); }

  std::u16string NoteTime(int noteNo) const override {
    // The 1-based number goes on unchanged here, and the 0-based index unchanged in NoteMediaPos;
    // the two 4.3 functions are called with different bases.
    return FDoc.Loaded ? player43::GetNoteTime43(FDoc, noteNo) : std::u16string{};
  }
  double NoteMediaPos(int noteIdx) const override {
    return FDoc.Loaded ? player43::GetNoteMediaPos43(FDoc, noteIdx) : -1;
  }
};

class TReplayEngine41181 final : public TReplayEngineOf<player41::TContents41181, player41::TPlayer41181> {
 public:
  using TReplayEngineOf::TReplayEngineOf;

  platform::TBitmap32& NoteBmp() override { return FDoc.Canvas.NoteBmp; }
  platform::TBitmap32& ViewBmp() override { return FDoc.Canvas.ViewBmp; }
  int CurrNote() const override { return FDoc.CurrNote; }

  bool Ticks(int writer) const override {
    if (writer < 0 || writer >= player41::kWriterCount || !FDoc.Loaded) return false;
    // The further pens tick when they have a timeline, or their drawing
    // would never show.
    return writer == 0 || FPlayer.HasTimeline(writer);
  }
  bool StepBusy(int writer) const override { return FPlayer.StepBusy(writer); }
  void PlayStep(int writer) override { FPlayer.PlayStep(writer); }

  std::u16string NoteTime(int noteNo) const override {
    // NoteIndexOfList is given a 0-based place in the list, hence the minus 1: noteNo 3 asks for
    // place 2, the same place NoteMediaPos asks for with noteIdx 2.
    return FDoc.Loaded ? player41::GetNoteTime41181(FDoc, FDoc.NoteIndexOfList(noteNo - 1)) : std::u16string{};
  }
  double NoteMediaPos(int noteIdx) const override {
    return FDoc.Loaded ? player41::GetNoteMediaPos41181(FDoc, FDoc.NoteIndexOfList(noteIdx)) : -1;
  }
};

// The 4.1.17 contents have the main writer only.
class TReplayEngine411710 final : public TReplayEngineOf<player41::TContents411710, player41::TPlayer411710> {
 public:
  using TReplayEngineOf::TReplayEngineOf;

  platform::TBitmap32& NoteBmp() override { return FDoc.Canvas.NoteBmp; }
  platform::TBitmap32& ViewBmp() override { return FDoc.Canvas.ViewBmp; }
  int CurrNote() const override { return FDoc.CurrNote; }

  bool Ticks(int writer) const override { return writer == 0 && FDoc.Loaded; }
  // A writer other than 0 counts as busy for good, so a caller that waits for a free writer never
  // steps one; PlayStep ignores such a writer as well.
  bool StepBusy(int writer) const override { return writer != 0 || FPlayer.StepBusy(); }
  void PlayStep(int writer) override {
    if (writer == 0) FPlayer.PlayStep();
  }

  std::u16string NoteTime(int noteNo) const override {
    return FDoc.Loaded ? player41::GetNoteTime411710(FDoc, noteNo) : std::u16string{};
  }
  double NoteMediaPos(int noteIdx) const override {
    if (!FDoc.Loaded) return -1;
    // This lookup takes a 1-based number, so noteIdx 0 asks for note 1; an empty result becomes
    // the interface's -1.
    return player41::GetNoteMediaPos411710(FDoc, noteIdx + 1).value_or(-1);
  }
};

}  // namespace

// The caller owns the returned engine, but the engine does not own the document or the player.
std::unique_ptr<IReplayEngine> MakeReplayEngine43(player43::TContents43& doc, player43::TPlayer43& player) {
  return std::make_unique<TReplayEngine43>(doc, player);
}

std::unique_ptr<IReplayEngine> MakeReplayEngine41181(player41::TContents41181& doc,
                                                     player41::TPlayer41181& player) {
  return std::make_unique<TReplayEngine41181>(doc, player);
}

std::unique_ptr<IReplayEngine> MakeReplayEngine411710(player41::TContents411710& doc,
                                                      player41::TPlayer411710& player) {
  return std::make_unique<TReplayEngine411710>(doc, player);
}

}  // namespace veltra::player
