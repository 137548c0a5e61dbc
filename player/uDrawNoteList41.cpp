#include "player/uDrawNoteList41.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <system_error>

#include "platform/Colors.h"
#include "platform/GdiPlus.h"
#include "platform/PictureCache.h"
#include "player/uContents43.h"
#include "player/uDraw43.h"
#include "player/uLogo.h"
#include "shared/uMath.h"
#include "shared/uTrace.h"
#include "shared/uTypes.h"

namespace fs = std::filesystem;
using veltra::platform::TBitmap32;
using veltra::platform::TGPGraphics;
using veltra::platform::TGPGraphicsPath;
using veltra::platform::TGPPen;
using veltra::platform::TGPSolidBrush;
using veltra::platform::TLineCap;
using veltra::platform::TLineJoin;
using veltra::platform::TMatrixOrder;
using veltra::platform::TSmoothingMode;
using veltra::player43::Round43;

namespace veltra::player41 {

namespace {

constexpr double kArrowHeadLength = 20;
constexpr double kArrowHeadHalfWidth = 15;

std::u16string Num(int v) {
  const std::string s = std::to_string(v);
  return std::u16string(s.begin(), s.end());
}

bool Finite(float v) {
  return std::isfinite(v);
}

// A point of the picture stays a 32-bit point: one computed beyond the range
// (a stored coordinate near its end plus an arrow's barb) stops at its end
// instead of wrapping to the far side of the note.
int32_t Saturate32(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// Maps note coordinates of the object's recorded note onto the picture.
struct TMapping {
  double sx, sy;  // picture size / recorded note size
  [[nodiscard]] TGPRectF Rect(const TGPRectF& R) const {
    return {static_cast<float>(sx * R.X), static_cast<float>(sy * R.Y), static_cast<float>(sx * R.Width),
            static_cast<float>(sy * R.Height)};
  }
  [[nodiscard]] TGPPoint Point(int X, int Y) const { return {Round43(sx * X), Round43(sy * Y)}; }
};

TGPPointF F(TGPPoint p) {
  return {static_cast<float>(p.X), static_cast<float>(p.Y)};
}
TGPPointF F(TPoint p) {
  return {static_cast<float>(p.X), static_cast<float>(p.Y)};
}

TGPPen RoundPen(platform::TColor32 colour, int width, bool roundJoin) {
  TGPPen pen(colour, static_cast<float>(width));
  pen.SetStartCap(TLineCap::LineCapRound);
  pen.SetEndCap(TLineCap::LineCapRound);
  if (roundJoin) pen.SetLineJoin(TLineJoin::LineJoinRound);
  return pen;
}

void DrawStroke(TGPGraphics& G, const TNoteListSource41& src, const TNoteObject41& obj, const TMapping& map) {
  const auto it = src.Strokes.find(obj.EventID);
  if (it == src.Strokes.end() || it->second.empty()) return;
  // A stroke is drawn opaque in the picture, also a light one.
  const platform::TColor32 colour = platform::ColorRefToARGB(obj.PenColor, 255);
  const std::vector<TPoint>& points = it->second;
  TGPPoint first{}, last{};
  TGPGraphicsPath path;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const TGPPoint p = map.Point(points[i].X, points[i].Y);
    if (i == 0) first = p;
    last = p;
    path.AddLine(F(p), F(p));
  }
  // A tap (down and up at one place) is a disc of the pen's width. Two
  // points apart are a line like any other stroke.
  if (points.size() == 2 && first == last) {
    const TGPSolidBrush brush(colour);
    const int w = obj.PenWidth;
    // In 64 bits: a tap at the end of the coordinate range, or a width from a
    // damaged record, must not wrap the disc to the far side of the note.
    G.FillEllipse(brush, static_cast<float>(int64_t{last.X} - w / 2),
                  static_cast<float>(int64_t{last.Y} - w / 2), static_cast<float>(w), static_cast<float>(w));
    return;
  }
  G.DrawPath(RoundPen(colour, obj.PenWidth, true), path);
}

void AddArrowHead(TGPGraphicsPath& path, TGPPoint a, TGPPoint b, bool atEnd) {
  TPoint Pt1, Pt2;
  CalcArrow41(a, b, Pt1, Pt2, atEnd);
  const TGPPoint tip = atEnd ? b : a;
  path.StartFigure();
  path.AddLine(F(Pt2), F(tip));
  path.AddLine(F(tip), F(Pt1));
}

}  // namespace

std::u16string PlainNoteObjectName41(const std::string& bytes, int codePage) {
  return PlainFileName(bytes, codePage).value_or(std::u16string{});
}

std::u16string PlainNoteObjectName41(const std::u16string& text) {
  return IsPlainRecordName(text) ? text : std::u16string{};
}

void CalcArrow41(TGPPoint dp, TGPPoint mp, TPoint& Pt1, TPoint& Pt2, bool EArrow) {
  const double ddx = static_cast<double>(mp.X) - dp.X, ddy = static_cast<double>(mp.Y) - dp.Y;
  const float L = static_cast<float>(std::sqrt(ddx * ddx + ddy * ddy));
  const double a = kArrowHeadLength, b = kArrowHeadHalfWidth;
  const double theta = EArrow ? std::atan2(ddy, ddx) : std::atan2(-ddy, -ddx);
  const TGPPoint base = EArrow ? dp : mp;
  const double c = std::cos(theta), s = std::sin(theta);
  // The offsets are at most the length of the arrow (below 2^33), so they
  // round in 64 bits; only the sum with the base can leave the 32-bit range.
  Pt1 = TPoint{Saturate32(base.X + Round((L - a) * c - b * s)),
               Saturate32(base.Y + Round((L - a) * s + b * c))};
  Pt2 = TPoint{Saturate32(base.X + Round((L - a) * c + b * s)),
               Saturate32(base.Y + Round((L - a) * s - b * c))};
}

bool DrawNoteObject41(const TNoteListSource41& src, const TNoteObject41& obj, TBitmap32& picture,
                      int noteIndex) {
  if (picture.Empty() || obj.Deleted) return false;
  // Note numbers of these records count from 1.
  if (noteIndex < 0 || obj.NoteIndex != noteIndex + 1) return false;
  // Without the size of the note it was drawn on, an object has no place on
  // the picture.
  if (obj.NoteWidth <= 0 || obj.NoteHeight <= 0) return false;
  const TGPRectF& B = obj.BoundRF;
  if (!Finite(B.X) || !Finite(B.Y) || !Finite(B.Width) || !Finite(B.Height) || !Finite(obj.Angle))
    return false;

  const int W = picture.Width(), H = picture.Height();
  const TMapping map{static_cast<double>(W) / obj.NoteWidth, static_cast<double>(H) / obj.NoteHeight};
  const TGPRectF R = map.Rect(B);
  const TGPPoint a = map.Point(obj.msP.X, obj.msP.Y), b = map.Point(obj.meP.X, obj.meP.Y);
  const platform::TColor32 colour = platform::ColorRefToARGB(obj.PenColor, obj.Trans ? 127 : 255);

  TGPGraphics G(picture);
  G.SetSmoothingMode(TSmoothingMode::SmoothingModeAntiAlias);
  auto rotate = [&] {
    const float cx = R.X + R.Width / 2, cy = R.Y + R.Height / 2;
    G.TranslateTransform(-cx, -cy);
    G.RotateTransform(obj.Angle, TMatrixOrder::MatrixOrderAppend);
    G.TranslateTransform(cx, cy, TMatrixOrder::MatrixOrderAppend);
  };

  switch (obj.Kind) {
    case TDrawTool::ntImage: {
      if (obj.ImageName.empty()) return false;
      rotate();
      if (platform::DrawPicture(G, src.WorkFolder / fs::path(obj.ImageName), R) ==
          platform::TStatus::FileNotFound) {
        WriteTrace(u"DrawNoteList41: the picture cannot be read: " + obj.ImageName);
        return false;
      }
      return true;
    }
    case TDrawTool::ntFree:
    case TDrawTool::ntBrush:
      if (obj.Angle != 0) rotate();
      DrawStroke(G, src, obj, map);
      return true;
    case TDrawTool::ntLine: {
      rotate();
      TGPGraphicsPath path;
      path.AddLine(F(a), F(b));
      G.DrawPath(RoundPen(colour, obj.PenWidth, false), path);
      return true;
    }
    case TDrawTool::ntRect:
      rotate();
      G.DrawRectangle(TGPPen(colour, static_cast<float>(obj.PenWidth)), R.X, R.Y, R.Width, R.Height);
      return true;
    case TDrawTool::ntFillRect:
      rotate();
      G.FillRectangle(TGPSolidBrush(colour), R.X, R.Y, R.Width, R.Height);
      return true;
    case TDrawTool::ntEllipse:
      rotate();
      G.DrawEllipse(TGPPen(colour, static_cast<float>(obj.PenWidth)), R.X, R.Y, R.Width, R.Height);
      return true;
    case TDrawTool::ntFillEllipse:
      rotate();
      G.FillEllipse(TGPSolidBrush(colour), R.X, R.Y, R.Width, R.Height);
      return true;
    case TDrawTool::ntEArrow:
    case TDrawTool::ntBArrow: {
      rotate();
      TGPGraphicsPath path;
      path.AddLine(F(a), F(b));
      AddArrowHead(path, a, b, true);
      if (obj.Kind == TDrawTool::ntBArrow) AddArrowHead(path, a, b, false);
      G.DrawPath(RoundPen(colour, obj.PenWidth, true), path);
      return true;
    }
    default:
      return false;
  }
}

bool DrawNotePicture41(const TNoteListSource41& src, int noteIndex, TBitmap32& picture,
                       const std::stop_token& stop) {
  if (noteIndex < 0 || static_cast<std::size_t>(noteIndex) >= src.NoteFileList.size()) return true;
  const std::u16string& file = src.NoteFileList[static_cast<std::size_t>(noteIndex)];
  if (!IsPlainRecordName(file) || !picture.LoadFromFile(src.WorkFolder / fs::path(file))) {
    WriteTrace(u"DrawNoteList41: the note image cannot be read: " + file);
    picture.SetSize(std::max(src.NoteWidth, 1), std::max(src.NoteHeight, 1));
    picture.Clear(platform::ColorRefToARGB(src.NoteColor, 255));
  }
  try {
    if (!src.LogoFile.empty() && IsPlainRecordName(src.LogoFile))
      player::DrawContentsLogo(picture, src.WorkFolder / fs::path(src.LogoFile), src.LogoPos, src.LogoTrans);
  } catch (const std::exception& e) {
    // The objects are drawn all the same.
    WriteTrace(u"DrawNoteList41: the logo is left out: " + platform::Utf8ToUtf16(e.what()));
  }
  bool zeroSizeTraced = false;
  try {
    for (const TNoteObject41& obj : src.Objects) {
      if (stop.stop_requested()) return false;
      if (obj.NoteIndex != noteIndex + 1 || obj.Deleted) continue;
      if ((obj.NoteWidth <= 0 || obj.NoteHeight <= 0) && !zeroSizeTraced) {
        zeroSizeTraced = true;
        WriteTrace(u"DrawNoteList41: objects without a note size are left out, the first: " +
                   Num(obj.EventID));
      }
      try {
        DrawNoteObject41(src, obj, picture, noteIndex);
      } catch (const std::exception& e) {
        WriteTrace(u"DrawNoteList41: an object is left out: " + platform::Utf8ToUtf16(e.what()));
      }
    }
  } catch (const std::exception& e) {
    WriteTrace(u"DrawNoteList41: " + platform::Utf8ToUtf16(e.what()));
  }
  return true;
}

bool TNoteListSource41::DrawNote(int noteIndex, TBitmap32& picture, const std::stop_token& stop) const {
  return DrawNotePicture41(*this, noteIndex, picture, stop);
}

}  // namespace veltra::player41
