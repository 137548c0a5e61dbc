// uDraw41: painting of the recorded states of the two older contents formats
// (4.1.18/4.2 and 4.1.17) into the note bitmap and the note view. Figures
// (images, lines, rectangles, ellipses, arrows) are drawn whole; pen and
// brush strokes one recorded point per call, each writer with its own stroke
// in progress, so a stroke is redrawn at the pace it was written. What
// differs between the formats (whether the view scrolls to the drawing, how
// a brush lays its segments) is a policy the engine chooses; whether a state
// lies on the shown note is the engine's test, made before it calls here.
//
// The drawing never touches a widget: the note view is a bitmap, the
// rectangles to repaint and the scroll position wanted are collected as
// TViewChanges43, and a light-pen stroke in progress is handed to the paint
// event as an overlay (TLightPenOverlay43). The view is the note scaled into
// DrawRect; every figure and segment goes into the view through that same
// scaling, so note and view never disagree about place or width.
//
// Everything here belongs to the window thread.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "platform/Bitmap32.h"
#include "platform/Colors.h"
#include "platform/GPTypes.h"
#include "player/uPlay43.h"
#include "shared/uEvent.h"

namespace veltra::platform {
class TGPGraphics;
}

namespace veltra::player41 {

using player43::TLightPenOverlay43;
using player43::TViewChanges43;

// Writers of a recording: 0 the main writer, 1..3 the further pens.
constexpr int kWriterCount = 4;
// The dirty box is grown by this many view pixels on each side.
constexpr float kDirtyMargin41 = 20.0f;
// A tablet point's width is held to this many pen widths.
constexpr double kPressWidthFactor41 = 2.1;
// Alpha of the half-transparent light pen.
constexpr uint8_t kLightAlpha41 = 127;

// One recorded state as the drawing needs it; each engine fills it from its
// own record.
struct TDrawState41 {
  TDrawTool Kind = TDrawTool::ntBackground;
  TDrawTool SubKind = TDrawTool::ntBackground;
  int32_t EventID = 0;
  int32_t DetailID = 0;
  // The note size the coordinates were recorded on.
  int32_t NoteWidth = 0, NoteHeight = 0;
  TPoint msP, meP;  // start and end of lines and arrows
  TGPRectF BoundRF;
  TColor PenColor = 0;  // Windows colour, red in the low byte
  int32_t PenWidth = 0;
  bool Trans = false;  // light pen: half transparent
  float Angle = 0;     // degrees about the centre of BoundRF
  bool isTablet = false;
  // The picture of an image state; empty when the state names none that may be read.
  std::filesystem::path ImageFile;
};

// A state or object record of either format as the drawing takes it: the
// fields both formats share, the picture in the work folder, and the ID its
// points name it by.
template <typename Record>
[[nodiscard]] TDrawState41 DrawStateOf41(const Record& R, int32_t detailId,
                                         const std::filesystem::path& workFolder) {
  TDrawState41 s;
  s.Kind = R.Kind;
  s.SubKind = R.SubKind;
  s.EventID = R.EventID;
  s.DetailID = detailId;
  s.NoteWidth = R.NoteWidth;
  s.NoteHeight = R.NoteHeight;
  s.msP = R.msP;
  s.meP = R.meP;
  s.BoundRF = R.BoundRF;
  s.PenColor = R.PenColor;
  s.PenWidth = R.PenWidth;
  s.Trans = R.Trans;
  s.Angle = R.Angle;
  s.isTablet = R.isTablet;
  if (!R.Image.empty()) s.ImageFile = workFolder / std::filesystem::path(R.Image);
  return s;
}

// One recorded point of a stroke state.
struct TStrokePoint41 {
  TMouseAction MouseAction = TMouseAction::makNone;
  double Press = 0;    // tablet: the point's width
  float PenWidth = 0;  // brush: the width of the segment from this point on
  int32_t mPX = 0, mPY = 0;
};

// What differs between the formats.
struct TDrawPolicy41 {
  // A tall note's view follows the drawing (4.1.18); else it never scrolls.
  bool Scrolls = true;
  // 4.1.18 smooths a brush like a pen, each segment at its point's width;
  // 4.1.17 lays straight segments at the width of their first point and
  // draws none to the up point.
  bool SmoothBrush = true;
  // 4.1.18 shows a light-pen stroke under way as the view's overlay; 4.1.17
  // shows it only whole, at its up point.
  bool LiveLight = true;
};
inline constexpr TDrawPolicy41 kPolicy41181{true, true, true};
inline constexpr TDrawPolicy41 kPolicy411710{false, false, false};

// The bitmaps the drawing paints: the note at its recorded size and the
// view. The document owns them; the drawing borrows them.
struct TCanvas41 {
  platform::TBitmap32 NoteBmp;
  platform::TBitmap32 ViewBmp;  // empty while no view is set
  TRect DrawRect;               // the note's place in ViewBmp
  float ViewScale = 1.0f;       // ViewBmp pixels to paint-box pixels
  platform::TColor32 NoteColor = 0xFFFFFFFF;
};

// The ARGB colour of a state's pen: alpha 127 for the light pen, else 255.
[[nodiscard]] platform::TColor32 StateColor41(const TDrawState41& S);
// A state can be drawn only when it names the note size it was recorded on.
[[nodiscard]] bool HasNoteSize41(const TDrawState41& S);
// A recorded note point on a W x H bitmap (truncating, in 64 bits).
[[nodiscard]] TPoint MapNotePoint41(const TDrawState41& S, int W, int H, int32_t X, int32_t Y);
// A recorded rectangle on a W x H bitmap.
[[nodiscard]] TGPRectF MapNoteRect41(const TDrawState41& S, int W, int H, TGPRectF R);
// Rounds half to even, as the recorder did.
[[nodiscard]] int RoundEven41(double v);

class TDraw41 {
 public:
  TDraw41(TCanvas41& canvas, const TDrawPolicy41& policy);
  ~TDraw41();
  TDraw41(const TDraw41&) = delete;
  TDraw41& operator=(const TDraw41&) = delete;

  [[nodiscard]] const TDrawPolicy41& Policy() const { return FPolicy; }

  // ---- the note view
  // Sets the view size and recreates ViewBmp from NoteBmp: a tall note takes
  // the view's width and its proportional height (the view scrolls over it
  // when Scrolls is set), a wide note is fitted into the view keeping its
  // aspect and centred. A size of 0 drops the view.
  void SetView(int width, int height, bool scrolls, float viewScale = 1.0f);
  // The scroll box's position and visible height, in ViewBmp pixels.
  void SetScroll(int pos, int visibleHeight);
  // ViewBmp drawn again from NoteBmp; strokes in progress keep going.
  void RecreateViewBmp();
  [[nodiscard]] bool HasView() const;
  // The changes since the last call; they are cleared.
  TViewChanges43 TakeViewChanges();
  [[nodiscard]] std::vector<TLightPenOverlay43> LightPenOverlay() const;
  // A NoteBmp point in ViewBmp pixels.
  [[nodiscard]] TGPPointF NoteToView(TGPPointF n) const;
  // The whole view is to be repainted.
  void ViewChangedWhole();
  // The view is to scroll to the position (ViewBmp rows).
  void ScrollTo(int pos);

  // ---- drawing
  // An image, line, rectangle, ellipse or arrow state whole into NoteBmp and
  // the view. Live: the view follows the drawing (by the policy). False when
  // the state has no note size or no such kind; an image whose picture
  // cannot be read draws nothing and gives false.
  bool DrawFigure(const TDrawState41& S, bool Live);
  // One point of the writer's stroke of S; true after its up point. A down
  // point starts a new stroke (an unfinished one is dropped); a point
  // without a stroke under way starts one there.
  bool StrokePoint(int Writer, const TDrawState41& S, const TStrokePoint41& P, bool Live);
  // The points of a stroke one after the other, not live. Without an up
  // point among them the stroke is left under way (the caller goes on from
  // there), or, with Close, ended at its last point. No points: nothing.
  void DrawStroke(int Writer, const TDrawState41& S, std::span<const TStrokePoint41> Points, bool Close);
  // The writer's stroke of S under way is ended at its last point, as if
  // that were its up point (a stroke whose up point was never recorded).
  void FinishStroke(int Writer, const TDrawState41& S);
  // The dot ending a stroke of one point at the NoteBmp point (X, Y).
  void DrawDot(int X, int Y, const TDrawState41& S);

  // While set, drawing goes into NoteBmp alone: no view drawing, no boxes
  // to repaint, no scrolling. A rebuild of the whole note sets it and
  // recreates the view once when it is done.
  void SetNoteOnly(bool on) { FNoteOnly = on; }

  // ---- strokes under way
  // True between a stroke's first and its up point.
  [[nodiscard]] bool PenDown(int Writer) const;
  // The DetailID of the state whose stroke is under way; -1 when none.
  [[nodiscard]] int32_t StrokeDetail(int Writer) const;
  // The writer's stroke in progress is dropped (its light-pen overlay too).
  void Discard(int Writer);
  void DiscardAll();

 private:
  struct TLive;
  void DrawFigureInto(platform::TGPGraphics& G, const TDrawState41& S, int W, int H, bool view);
  void SetRotation(platform::TGPGraphics& G, const TDrawState41& S, int W, int H) const;
  // G on ViewBmp mapping NoteBmp pixels onto DrawRect.
  void MapToView(platform::TGPGraphics& G) const;
  // The view is drawn into along with the note.
  [[nodiscard]] bool DrawsView() const;
  [[nodiscard]] float ViewFactorX() const;
  [[nodiscard]] float ViewFactorY() const;
  // A box of NoteBmp pixels to repaint in the view, grown by the margin and reach.
  void AddDirtyNote(float left, float top, float right, float bottom, float reach);
  void ScrollToRow(float viewY);
  // The changes not yet taken, held inside ViewBmp after it is made anew.
  void KeepChangesInView();
  void EndStroke(int Writer, TLive& L, const TDrawState41& S, TPoint P);

  TCanvas41& FCanvas;
  TDrawPolicy41 FPolicy;
  std::array<std::unique_ptr<TLive>, kWriterCount> FLive;
  bool FNoteOnly = false;
  int FViewWidth = 0, FViewHeight = 0;
  bool FScrolls = false;
  int FScrollPos = 0, FScrollHeight = 0;
  TViewChanges43 FChanges;
};

}  // namespace veltra::player41
