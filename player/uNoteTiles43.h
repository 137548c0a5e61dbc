// uNoteTiles43: the picture of the current 4.3 note kept in tiles, so that
// a redraw of the note (a jump, a snapshot after an edit) paints again only
// the tiles under objects that came, went or changed since the last redraw.
// The replay (uPlay43) lists the objects the note shows, in drawing order,
// as note steps; this unit names, signs and records each one for the shared
// tile picture (shared/uTilePicture) and paints the rest (erasers, objects
// a snapshot moved, anything the recording cannot keep) through uDraw43,
// within the tile being painted.
//
// Pictures are the same as the whole redraw's: the eraser's source is the
// clean note, so a note whose redraw draws an image (which becomes the
// eraser's source) is redrawn whole by the replay instead.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Bitmap32.h"
#include "player/uContents43.h"
#include "shared/uTilePicture.h"

namespace veltra::player43 {

// One step of a note redraw: a master's object at its recorded geometry, or
// (with E) the object of D at the place a snapshot entry gives it.
struct TNoteStep43 {
  const TEventMaster* M = nullptr;  // the master drawn, or the snapshot's master
  const TModifyEvent* E = nullptr;  // the snapshot entry; null for a master's own object
  const TEventDetail* D = nullptr;
  int Track = 0;
};

// Paints steps in order over what target holds, each object whole, without
// tiles; eraserSource: the clean note the erasers restore.
void PaintNoteSteps43(const TContents43& doc, std::span<const TNoteStep43> steps, platform::TBitmap32& target,
                      platform::TBitmap32& eraserSource);

// PaintNoteSteps43 with the note cut into bands of rows, one band at a time
// per worker: each band gets every step that reaches it, in order, drawn
// under a clip to the band, so the pixels are those of the steps painted
// whole one after the other. Pictures laid before any other step go down
// first in each band, and the band's rows of the note are then the eraser's
// source, as a picture painted whole makes the note its source. Returns the
// number of bands; 0, with nothing drawn, when a step cannot be painted so
// (an image after other steps; see ClipKeepsPixels in the source for the
// others).
[[nodiscard]] int PaintNoteStepsInBands43(const TContents43& doc, std::span<const TNoteStep43> steps,
                                           platform::TBitmap32& target, platform::TBitmap32& eraserSource,
                                           TTileWorkers& workers);

class TNoteTiles43 {
 public:
  // threads: as for TTilePicture (0: one per core).
  explicit TNoteTiles43(int threads = 0);
  ~TNoteTiles43();
  TNoteTiles43(const TNoteTiles43&) = delete;
  TNoteTiles43& operator=(const TNoteTiles43&) = delete;

  // The clean note under the objects, and the name of the picture it holds
  // (file, time and size, or the plain colour): a redraw over the same
  // background repaints only what changed.
  [[nodiscard]] const std::u16string& BackgroundKey() const { return FBackgroundKey; }
  [[nodiscard]] platform::TBitmap32& Background() { return FTiles.Background(); }
  // The caller painted Background anew for key.
  void BackgroundChanged(std::u16string key);

  // Brings the picture up to date with steps, drawn in order over the
  // background, for note `note`, and copies it into target (resized to the
  // background's size when it differs).
  TTilePicture::TStats Render(const TContents43& doc, std::span<const TNoteStep43> steps, std::u16string_view note,
                              platform::TBitmap32& target);
  // True when the picture shows note `note` over the current background:
  // the next Render of it paints only what changed.
  [[nodiscard]] bool Shows(std::u16string_view note) const {
    return FShown && FShownNote == note && !FTiles.Picture().Empty();
  }
  // Forgets the picture and every object's fills (a document closed or reset).
  void Clear();

  // The threads that paint tiles, for other work of the replay's.
  [[nodiscard]] TTileWorkers& Workers() { return FTiles.Workers(); }

  [[nodiscard]] const platform::TBitmap32& Picture() const { return FTiles.Picture(); }

 private:
  class TSource;
  TTilePicture FTiles;
  std::u16string FBackgroundKey;
  bool FShown = false;
  std::u16string FShownNote;
};

}  // namespace veltra::player43
