// uPlay43: the replay of a 4.3 document in step with the media clock. Each
// step of a track plays at most its next due master; a pen or eraser stroke
// advances one recorded point per step into the note bitmap, so a stroke is
// redrawn at the pace it was written. A jump rebuilds the current note for
// any position.
//
// Each point goes into the note bitmap and, when a view is set, into the
// view bitmap at the view's own resolution. The replay touches no widget: it
// records the rectangles of the view to repaint and the scroll position
// wanted (TakeViewChanges), and hands a light-pen stroke in progress to the
// paint event as an overlay to compose.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QImage>

#include "platform/GPTypes.h"

#include "player/uContents43.h"

namespace veltra::platform {
class TGPGraphics;
class TGPGraphicsPath;
class TGPPen;
}  // namespace veltra::platform

namespace veltra {
class TSpline;
}

namespace veltra::player43 {

class TNoteTiles43;
struct TNoteStep43;

// Media states the replay looks at.
constexpr int kMediaStopped = 1;
constexpr int kMediaPaused = 2;
constexpr int kMediaPlaying = 3;

// The media clock the replay follows (the media player in the program).
class IPlayClock43 {
 public:
  virtual ~IPlayClock43() = default;
  [[nodiscard]] virtual int PlayState() const = 0;
  [[nodiscard]] virtual double Position() const = 0;
  virtual void Play() = 0;
  virtual void Pause() = 0;
  virtual void Stop() = 0;
};

// The play time shown for a position when play ranges are set: the time
// played within the ranges before it; 0 outside every range.
[[nodiscard]] double RangeTime43(const std::vector<TPlayRange>& ranges, double pos);
// "H:MM:SS" of whole seconds.
[[nodiscard]] std::u16string RangeTimeText43(double seconds);

// The media position at which a note (0-based index) is first shown after
// the recording started; -1 when it never is.
[[nodiscard]] double GetNoteMediaPos43(const TContents43& doc, int noteIdx);
// The time text of a note (1-based number): "--:--" for a note shown only
// before the recording, empty when the note is never shown.
[[nodiscard]] std::u16string GetNoteTime43(const TContents43& doc, int noteNo);

// What the replay changed in the note view since the caller last asked:
// rectangles of ViewBmp to repaint (in ViewBmp pixels), the whole view, and
// the scroll position the view should move to. The replay never touches a
// widget; the window repaints from this.
struct TViewChanges43 {
  std::vector<TRect> Rects;
  bool Whole = false;
  std::optional<int> ScrollTo;
  [[nodiscard]] bool Empty() const { return Rects.empty() && !Whole && !ScrollTo; }
  // A rectangle to repaint, cut to a view of viewWidth x viewHeight; nothing
  // when none of it is left or it repeats the last one.
  void AddRect(TRect r, int viewWidth, int viewHeight);
};

// Where a view of contentHeight rows, showing visibleHeight rows from pos,
// scrolls to bring row into sight: half a view ahead; nothing when the row
// is in sight already or the position would not change.
[[nodiscard]] std::optional<int> ScrollToShow43(int64_t row, int pos, int visibleHeight, int contentHeight);

// A light-pen stroke in progress: shown over the view by the paint event
// until its up point lays it into the bitmaps as one path.
struct TLightPenOverlay43 {
  platform::TColor32 Color = 0;
  float Width = 1;
  std::vector<TGPPointF> Points;  // ViewBmp pixels
};

// Paints the strokes in progress with the screen pen (flat caps, round
// joins) into G, whose transform maps ViewBmp pixels to the target's.
void PaintLightPenOverlay43(platform::TGPGraphics& G, const std::vector<TLightPenOverlay43>& overlay);

class TPlayer43 {
 public:
  TPlayer43(TContents43& doc, IPlayClock43& clock);
  ~TPlayer43();
  TPlayer43(const TPlayer43&) = delete;
  TPlayer43& operator=(const TPlayer43&) = delete;

  // End of the repeat range (seconds); negative: none. Track 0 stops the media there.
  double SelEnd = -1;

  // One step of a track; nothing while the media is stopped or paused or a
  // step of the track is running.
  void PlayStep(int track);
  // The current note rebuilt for the clock's position.
  void JumpContents();
  // The quick jump: the note image at the position and the masters counted
  // as played, nothing drawn; pen and eraser cursors stay as they were.
  void JumpContentsSimulate();
  // Back to the start of the recording (the document's reset) with the view
  // refreshed; strokes in progress are dropped.
  void ResetPlay();
  // The document is closed: strokes in progress dropped, the view emptied.
  void Close();
  // Strokes in progress are dropped (jumps, resets, view changes, closing).
  void DiscardLiveState();

  // ---- the note view
  // Sets the view size and recreates ViewBmp from NoteBmp: a portrait note
  // takes the view's width and its proportional height (the view scrolls
  // over it when Scrolls is set), a landscape note is fitted into the view
  // keeping its aspect and centred. ViewBackBmp gets BackBmp at the note's
  // place. A size of 0 drops the view.
  void SetView(int width, int height, bool scrolls, float viewScale = 1.0f);
  // The scroll box's position and visible height, in ViewBmp pixels.
  void SetScroll(int pos, int visibleHeight);
  // ViewBmp and ViewBackBmp redrawn from NoteBmp and BackBmp.
  void RecreateViewBmp();
  [[nodiscard]] bool HasView() const;
  // The changes since the last call; they are cleared.
  TViewChanges43 TakeViewChanges();
  [[nodiscard]] std::vector<TLightPenOverlay43> LightPenOverlay() const;
  // The note point in view pixels (integer mapping of the note into DrawRect).
  [[nodiscard]] TPoint NoteToView(TPoint n) const;

  [[nodiscard]] bool StepBusy(int track) const { return FStepBusy[track]; }

  // Redraws of the note (jumps, snapshots after an edit) go through the
  // kept tile picture, which paints again only the tiles under what
  // changed; false: every redraw paints the whole note (the tests compare
  // the two).
  bool KeepNotePicture = true;
  // What the last redraw through the tile picture painted: tiles, objects
  // recorded, objects on the note; zero when it painted the whole note.
  struct TRedrawStats {
    int TilesPainted = 0;
    int ObjectsRecorded = 0;
    int Objects = 0;
    bool Tiled = false;
    // Bands of rows the workers painted the whole note in; 0: painted on
    // the calling thread alone (or through the tiles).
    int Bands = 0;
  };
  [[nodiscard]] TRedrawStats LastRedraw() const { return FLastRedraw; }

 private:
  std::optional<std::filesystem::path> ShowCleanNoteAt(double P, platform::TBitmap32& work);
  // Makes the note at P current; its clean picture's path comes back.
  std::optional<std::filesystem::path> SelectNoteAt(double P);
  // JumpContents through the tile picture; false, with nothing drawn, when
  // the note must be redrawn whole (an image on it, an unreadable picture).
  bool JumpThroughTiles(double P);
  // The tile picture's background is the clean picture of file (named
  // key); false when it cannot be read.
  bool TileBackground(const std::filesystem::path& file, const std::u16string& key);
  // ApplyModifyEvent of a snapshot from the clean note through the tile
  // picture; false, with nothing drawn, when it must be drawn whole.
  bool SnapshotThroughTiles(const TEventMaster& M, const std::filesystem::path& picture);
  // NoteBmp gets the steps over the clean picture, through the tiles or
  // painted whole; jump: BackBmp gets the clean picture too. False, with
  // nothing drawn, when the picture cannot be read.
  bool RedrawSteps(const std::vector<TNoteStep43>& steps, const std::filesystem::path& picture, bool jump);
  // Work gets the picture of the file, decoded once and kept while the
  // files read hold the same bytes; false when it cannot be read (work is
  // left as it was).
  bool LoadCleanPicture(const std::filesystem::path& file, platform::TBitmap32& work);
  // FClean made the picture of the file; its key names the picture (the
  // same bytes give the same key), nullopt when it cannot be read.
  std::optional<std::u16string> DecodeCleanPicture(const std::filesystem::path& file);
  struct TLive;
  void ApplyNoteChange(const TEventMaster& M, int track);
  void ApplyModifyEvent(const TEventMaster& M, int track);
  // True when the master is complete.
  bool DrawMasterStep(const TEventMaster& M, int track);
  bool DrawStrokeStep(const TEventMaster& M, const TEventDetail& D, int track);
  bool DrawEraserStep(const TEventMaster& M, const TEventDetail& D, int track);
  // The eraser's source of the current note: its clean picture and the images due by pos.
  void ResetBackForNote(double pos);
  void Trace(int track, const std::u16string& text);
  // Strokes begun on a note that has since been replaced are dropped.
  void SyncEpoch();
  void DrawShapeLive(const TEventMaster& M, const TEventDetail& D);
  // RecreateViewBmp; backKey names what BackBmp holds (empty: not known), so
  // that the view's eraser source is kept when it shows the same.
  void RecreateView(const std::u16string& backKey);
  [[nodiscard]] float ViewWidthOf(float noteWidth) const;
  // A changed box of ViewBmp (before growing) to be repainted.
  void AddDirty(float left, float top, float right, float bottom, float grow);
  void ScrollToDrawing(int y);
  void ViewChangedWhole();

  TContents43& FDoc;
  IPlayClock43& FClock;
  std::array<bool, kTrackCount> FStepBusy{};
  std::array<bool, kTrackCount> FTraced{};
  std::array<std::unique_ptr<TLive>, kTrackCount> FLive;
  uint64_t FEpoch = 0;
  int FViewWidth = 0, FViewHeight = 0;
  bool FScrolls = false;
  int FScrollPos = 0, FScrollHeight = 0;
  TViewChanges43 FChanges;
  // The clean picture read last, with the bytes of its file: a jump to a
  // note whose picture file holds the same bytes (the same note, or
  // another blank one) copies it instead of decoding again, and keeps the
  // view's eraser source; a jump to another picture decodes into its memory.
  QImage FClean;
  std::string FCleanBytes;
  std::u16string FCleanKey;
  uint64_t FCleanSerial = 0;
  // The note's picture kept in tiles; made at the first redraw.
  std::unique_ptr<TNoteTiles43> FTiles;
  TRedrawStats FLastRedraw;
  // The note (and clean picture) the last redraw painted whole, not through the tiles.
  std::u16string FPaintedWhole;
  // The clean picture the last jump left in BackBmp (and the pictures laid on it).
  std::u16string FBackKey;
  // The clean note with the pictures a jump through the tiles laid first,
  // the eraser's source then, kept for the next jump onto that note.
  platform::TBitmap32 FPicturesBack;
  std::u16string FPicturesBackKey;
  // What ViewBackBmp was stretched from (a clean note's key), empty when not known.
  std::u16string FViewBackShows;
};

}  // namespace veltra::player43
