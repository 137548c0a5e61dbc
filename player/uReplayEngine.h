// uReplayEngine: the replay of the open contents as the player window drives
// it, whatever the contents' version: the note and view bitmaps it paints,
// the view's size and scroll, the boxes to repaint and the light pen in
// progress, the steps of its writers, jumps and resets, and the times and
// positions of its notes. The window holds one engine per version (4.3,
// 4.1.18/4.2, 4.1.17) over that version's document and event player and
// talks to the one of the open contents, so that its timers, views and note
// list need not know which player runs.
//
// Everything here belongs to the window thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/Bitmap32.h"
#include "player/uPlay43.h"

namespace veltra::player41 {
class TContents41181;
class TPlayer41181;
class TContents411710;
class TPlayer411710;
}  // namespace veltra::player41

namespace veltra::player {

class IReplayEngine {
 public:
  virtual ~IReplayEngine() = default;

  [[nodiscard]] virtual bool Loaded() const = 0;
  [[nodiscard]] virtual platform::TBitmap32& NoteBmp() = 0;
  [[nodiscard]] virtual platform::TBitmap32& ViewBmp() = 0;
  // The note shown, as an index of NoteFileList; -1 for none.
  [[nodiscard]] virtual int CurrNote() const = 0;

  // ---- the view (see TPlayer43)
  virtual void SetView(int width, int height, bool scrolls) = 0;
  virtual void SetScroll(int pos, int visibleHeight) = 0;
  virtual void RecreateViewBmp() = 0;
  virtual player43::TViewChanges43 TakeViewChanges() = 0;
  [[nodiscard]] virtual std::vector<player43::TLightPenOverlay43> LightPenOverlay() const = 0;

  // ---- the replay
  // The writers (4.3: tracks) the window's timers tick: 0 whenever a
  // document is loaded (its step also shows the position and ends the
  // repeat range), the others when they have anything to play.
  [[nodiscard]] virtual bool Ticks(int writer) const = 0;
  [[nodiscard]] virtual bool StepBusy(int writer) const = 0;
  virtual void PlayStep(int writer) = 0;
  // The note, cursors and strokes rebuilt for the clock's position.
  virtual void JumpContents() = 0;
  // Back to the start before a replay from the beginning.
  virtual void ResetPlay() = 0;
  virtual void Close() = 0;
  // End of the repeat range as a media position; negative: none.
  virtual void SetSelEnd(double pos) = 0;

  // ---- the note list
  // Time text of note noteNo (1-based); "--:--" for a note shown only before
  // the recording; empty for one never shown.
  [[nodiscard]] virtual std::u16string NoteTime(int noteNo) const = 0;
  // Media position to jump to for note noteIdx (0-based); -1 for none.
  [[nodiscard]] virtual double NoteMediaPos(int noteIdx) const = 0;
};

[[nodiscard]] std::unique_ptr<IReplayEngine> MakeReplayEngine43(player43::TContents43& doc,
                                                                player43::TPlayer43& player);
[[nodiscard]] std::unique_ptr<IReplayEngine> MakeReplayEngine41181(player41::TContents41181& doc,
                                                                   player41::TPlayer41181& player);
[[nodiscard]] std::unique_ptr<IReplayEngine> MakeReplayEngine411710(player41::TContents411710& doc,
                                                                    player41::TPlayer411710& player);

}  // namespace veltra::player
