// The plain GDI+ value types the event model, the drawing code and the record
// layouts exchange: an integer point, a float point and a float rectangle.
// Plain data only; the drawing layer paints with them.
#pragma once

namespace veltra {

struct TGPPoint {
  int X = 0, Y = 0;
  friend bool operator==(const TGPPoint&, const TGPPoint&) = default;
};

struct TGPPointF {
  float X = 0, Y = 0;
  friend bool operator==(const TGPPointF&, const TGPPointF&) = default;
};

// Top-left corner and size.
struct TGPRectF {
  float X = 0, Y = 0, Width = 0, Height = 0;
  friend bool operator==(const TGPRectF&, const TGPRectF&) = default;
};

}  // namespace veltra
