// Number conventions of the record formats and the drawing code: rounding of
// reals goes to the nearest integer with halves to even (never std::round,
// which sends halves away from zero), and integer products are formed in 64
// bits before a division so that large coordinates cannot overflow.
#pragma once

#include <cmath>
#include <cstdint>

namespace veltra {

// Nearest integer, halves to even (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
inline int64_t Round(double value) {
  const double r = std::nearbyint(value);  // default rounding mode: to nearest, ties to even
  return static_cast<int64_t>(r);
}

inline int32_t Round32(double value) { return static_cast<int32_t>(Round(value)); }

// Towards zero, as integer division of the record formats does.
inline int64_t Trunc(double value) { return static_cast<int64_t>(value); }

// a * b / c with the product in 64 bits, the quotient truncated towards zero.
// c must not be 0.
inline int32_t MulDiv64(int64_t a, int64_t b, int64_t c) { return static_cast<int32_t>(a * b / c); }

}  // namespace veltra
