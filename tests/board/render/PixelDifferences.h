// How many pixels two pictures differ in: the measure the page-picture
// tests compare a kept picture with a rebuilt one by.
#pragma once

#include "platform/Bitmap32.h"

namespace veltra::test {

// Pixels that differ between two pictures of one size (all when the sizes differ).
inline int Differences(const platform::TBitmap32& a, const platform::TBitmap32& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return a.Width() * a.Height() + 1;
  int n = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) n += a.Image().pixel(x, y) != b.Image().pixel(x, y);
  return n;
}

}  // namespace veltra::test
