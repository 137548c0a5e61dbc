// uSmoothPen: TSmoothPen turns the raw points of one pen stroke into a smooth
// ink line as the pointer moves. It keeps the last ten input points, smooths
// each new point with the shared spline of uSpline (the smoothed point trails
// the input), walks from the previous smoothed point to the new one in unit
// steps and paints every step on the graphics object given at pen-down: a
// short anti-aliased line with round caps, or, for a tablet brush, filled
// ellipses whose size follows the pen pressure. Live pens paint each step at
// once; otherwise the steps are collected in a path drawn at pen-up. A walk
// is painted only where its ink can reach the device, so that a garbage
// point far off the page costs no more than a stroke across it.
//
// One class serves the board (one pen per pointer slot, also used when the
// board replays recorded strokes into its page) and the player, whose pens
// keep the player's own rules (TSmoothPenVariant::Player): repeated points are
// ignored, the brush is not ramped from the first requested width, pen-up adds
// no closing line and leaves the caller's settings alone.
//
// A pen borrows the graphics object handed to Down_Pen: it must stay alive
// while strokes are drawn through it. A Move_Pen or Up_Pen that comes without
// a stroke begun by Down_Pen does nothing.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "platform/Colors.h"
#include "platform/Messages.h"
#include "platform/GPTypes.h"
#include "shared/uSpline.h"
#include "shared/uTypes.h"

namespace veltra::platform {
class TBitmap32;
class TGPGraphics;
class TGPGraphicsPath;
class TGPPen;
}  // namespace veltra::platform

namespace veltra {

// How a segment is painted: the brush by the pressure sizes, the normal and
// sign pens as lines of PenWidth. The light pen paints nothing through these
// operations. The programs select only pkNormalPen and pkBrushPen.
enum class TPenKind { pkBrushPen = 0, pkNormalPen = 1, pkSignPen = 2, pkLightPen = 3 };

enum class TSmoothPenVariant { Board, Player };

class TSmoothPen {
 public:
  explicit TSmoothPen(TSmoothPenVariant variant = TSmoothPenVariant::Board);
  ~TSmoothPen();
  TSmoothPen(const TSmoothPen&) = delete;
  TSmoothPen& operator=(const TSmoothPen&) = delete;

  // ---- set by the caller before a stroke
  // A Windows colour value (red in the low byte); the pen and brush get it as ARGB.
  platform::TColor32 PenColor = 0;
  int PenWidth = 0;  // pixels
  TPenKind PenKind = TPenKind::pkBrushPen;
  bool fLive = false;     // paint every step at once; else collect the stroke and draw it at pen-up
  bool fLight = false;    // faint pen: alpha 5 while drawing, 80 for the collected stroke
  bool isTablet = false;  // the brush paints pressure dabs (filled ellipses)
  bool Drawing = false;   // board: the brush keeps the half-width PenWidth / 2
  long double NewPressLineSize = 0;  // brush width requested for the next point (pressure)
  long double OldPressLineSize = 0;  // brush width at the start of a segment
  platform::HWND AppHandle = 0;      // window of refresh notices; none of the operations here sends one

  // ---- state of the stroke
  bool StartPen = false;  // from Down_Pen until the first Move_Pen has run
  int iLast_x = 0, iLast_y = 0;
  int iMPointNum = 0;  // newest window entry: 9
  TSplineWindow ptMPoint{};
  float Oldnx = 0, Oldny = 0;                          // where the next walk starts
  TPoint MovePos;                                      // last point given to Move_Pen or Up_Pen
  TGPPointF GPPrevMovePos;                             // end of the last line added
  TGPPointF GPMovePos;                                 // end of the line being added
  platform::TGPGraphics* GDIGraphic = nullptr;         // borrowed from Down_Pen
  std::unique_ptr<platform::TGPGraphicsPath> GDIPath;  // the stroke's path (alternate fill)
  std::unique_ptr<platform::TGPPen> GPPen;             // the stroke's pen: round caps and join

  // Starts a stroke at (X, Y) on GP. Without GP the board's pen keeps the
  // graphics, path and pen of its previous stroke.
  void Down_Pen(platform::TGPGraphics* GP, int X, int Y);
  // Adds a point and paints one segment. Refresh asks for no notice here (none is sent).
  void Move_Pen(int X, int Y, bool Refresh, bool IsScreen);
  // Adds the last point, paints up to it and ends the stroke.
  void Up_Pen(int X, int Y, bool IsScreen);

  // The bitmap the pen belongs to (borrowed); an own empty one until set.
  [[nodiscard]] platform::TBitmap32& Canvas() const { return *FCanvas; }
  void SetCanvas(platform::TBitmap32& Value) { FCanvas = &Value; }

  [[nodiscard]] TSmoothPenVariant Variant() const { return FVariant; }

 private:
  [[nodiscard]] bool IsBoard() const { return FVariant == TSmoothPenVariant::Board; }
  // One walk: its start, its step, the half-width at the start and its change per step.
  struct TWalk {
    double x, y, stepx, stepy, halfWidth, ramp;
    bool skip;
  };
  void PaintSegment(bool IsScreen);
  [[nodiscard]] double InkReach() const;
  void VisibleWalk(const TWalk& walk, std::int64_t count, std::int64_t& from, std::int64_t& to) const;
  void SkipDabs(const TWalk& walk, std::int64_t first, std::int64_t last);
  void PaintStep(float x, float y, double halfWidth, bool skip);
  void TabletDab(float x, float y, double radius);
  void LineDab(float x, float y);
  void AddStrokeLine(TGPPointF from, TGPPointF to);
  void DrawCollected();
  void EnsurePath();

  TSmoothPenVariant FVariant;
  bool FStrokeOpen = false;  // between Down_Pen and Up_Pen
  std::unique_ptr<platform::TBitmap32> FOwnCanvas;
  platform::TBitmap32* FCanvas = nullptr;
};

}  // namespace veltra
