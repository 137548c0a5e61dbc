// Builds record bytes for the record tests from layout tables of its own,
// written field by field from the documented layouts and sharing nothing with
// the product's codecs: a fault shared by the product's reader and writer
// cannot hide behind a round trip when the expected bytes come from here.
//
// Compound fields are spelled out as their parts ("osP.X", "BoundRF.Width").
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace veltra::test {

enum class FixtureType { Int, F32, F64, Raw, ShortStr };

struct FixtureField {
  std::string Name;
  std::size_t Offset;
  std::size_t Size;  // for ShortStr: the length byte and the characters
  FixtureType Type;
  bool Signed = false;
};

struct FixtureLayout {
  std::string Name;
  std::size_t Size;
  std::vector<FixtureField> Fields;
};

namespace fixture_detail {

inline void Add(std::vector<FixtureField>& f, std::string name, std::size_t offset, std::size_t size,
                FixtureType t, bool isSigned = false) {
  f.push_back({std::move(name), offset, size, t, isSigned});
}
inline void U(std::vector<FixtureField>& f, std::string n, std::size_t o, std::size_t s) {
  Add(f, std::move(n), o, s, FixtureType::Int, false);
}
inline void S(std::vector<FixtureField>& f, std::string n, std::size_t o, std::size_t s) {
  Add(f, std::move(n), o, s, FixtureType::Int, true);
}
inline void F32(std::vector<FixtureField>& f, std::string n, std::size_t o) {
  Add(f, std::move(n), o, 4, FixtureType::F32);
}
inline void F64(std::vector<FixtureField>& f, std::string n, std::size_t o) {
  Add(f, std::move(n), o, 8, FixtureType::F64);
}
// A point of two 32-bit signed coordinates.
inline void Point(std::vector<FixtureField>& f, const std::string& n, std::size_t o) {
  S(f, n + ".X", o, 4);
  S(f, n + ".Y", o + 4, 4);
}
// X, Y 32-bit signed; Width, Height 16-bit unsigned.
inline void MyRect(std::vector<FixtureField>& f, const std::string& n, std::size_t o) {
  S(f, n + ".X", o, 4);
  S(f, n + ".Y", o + 4, 4);
  U(f, n + ".Width", o + 8, 2);
  U(f, n + ".Height", o + 10, 2);
}
inline void RectF(std::vector<FixtureField>& f, const std::string& n, std::size_t o) {
  F32(f, n + ".X", o);
  F32(f, n + ".Y", o + 4);
  F32(f, n + ".Width", o + 8);
  F32(f, n + ".Height", o + 12);
}
// Four points one after the other ("oRPts[0].X" ... "oRPts[3].Y").
inline void Corners(std::vector<FixtureField>& f, const std::string& n, std::size_t o) {
  for (std::size_t i = 0; i < 4; ++i) Point(f, n + "[" + std::to_string(i) + "]", o + 8 * i);
}

}  // namespace fixture_detail

// ---------------------------------------------------------------- the layouts

inline FixtureLayout EMLayout(std::size_t nameChars) {
  using namespace fixture_detail;
  std::vector<FixtureField> f;
  F32(f, "MediaPos", 0);
  U(f, "Kind", 4, 1);
  U(f, "StrData", 5, 2);
  U(f, "EventID", 7, 2);
  F32(f, "Scale", 9);
  U(f, "VScroll", 13, 2);
  U(f, "HScroll", 15, 2);
  U(f, "TouchIndex", 17, 1);
  Add(f, "NoteName", 18, nameChars + 1, FixtureType::ShortStr);
  return {nameChars == 21 ? "TEMInfo" : "TEMInfo432", 19 + nameChars, f};
}

inline FixtureLayout EDLayout() {
  using namespace fixture_detail;
  std::vector<FixtureField> f;
  U(f, "EventID", 0, 2);
  Point(f, "osP", 2);
  Point(f, "oeP", 10);
  Point(f, "msP", 18);
  Point(f, "meP", 26);
  MyRect(f, "OriginRF", 34);
  MyRect(f, "BoundRF", 46);
  U(f, "PenColor", 58, 4);
  S(f, "PenWidth", 62, 2);
  F32(f, "Angle", 64);
  U(f, "Deleted", 68, 1);
  U(f, "Transparent", 69, 1);
  U(f, "NoteWidth", 70, 2);
  U(f, "NoteHeight", 72, 2);
  U(f, "isTablet", 74, 1);
  return {"TEDInfo", 75, f};
}

inline FixtureLayout EDSubLayout() {
  using namespace fixture_detail;
  std::vector<FixtureField> f;
  U(f, "EventID", 0, 2);
  U(f, "EraseID", 2, 2);
  MyRect(f, "BoundRF", 4);
  F32(f, "Angle", 16);
  U(f, "Size", 20, 2);
  return {"TEDSubInfo", 22, f};
}

inline FixtureLayout ErasePointsLayout() {
  using namespace fixture_detail;
  std::vector<FixtureField> f;
  U(f, "EventID", 0, 2);
  U(f, "MouseAction", 2, 1);
  F32(f, "MediaPos", 3);
  Point(f, "oP", 7);
  return {"TErasePointsInfo", 15, f};
}

inline FixtureLayout FreePenLayout() {
  using namespace fixture_detail;
  std::vector<FixtureField> f;
  U(f, "EventID", 0, 2);
  F32(f, "MediaPos", 2);
  U(f, "MouseAction", 6, 1);
  F32(f, "Press", 7);
  Point(f, "oP", 11);
  Point(f, "mP", 19);
  return {"TFreePenInfo", 27, f};
}

inline FixtureLayout ModifyEventLayout() {
  using namespace fixture_detail;
  std::vector<FixtureField> f;
  F32(f, "MediaPos", 0);
  U(f, "DetailID", 4, 2);
  U(f, "Kind", 6, 1);
  MyRect(f, "BoundRF", 7);
  Point(f, "msP", 19);
  Point(f, "meP", 27);
  U(f, "StrData", 35, 2);
  F32(f, "Angle", 37);
  U(f, "TouchIndex", 41, 1);
  return {"TModifyEventInfo", 42, f};
}

inline FixtureLayout DrawLayout() {
  using namespace fixture_detail;
  std::vector<FixtureField> f;
  U(f, "Kind", 0, 1);
  U(f, "SubKind", 1, 1);
  U(f, "RecEvent", 2, 1);
  S(f, "SubEventID", 3, 4);
  S(f, "EventID", 7, 4);
  F64(f, "MediaPos", 11);
  U(f, "NoteBColor", 19, 4);
  S(f, "NoteIndex", 23, 4);
  S(f, "NoteWidth", 27, 4);
  S(f, "NoteHeight", 31, 4);
  U(f, "MouseAction", 35, 1);
  U(f, "isTablet", 36, 1);
  Point(f, "osP", 37);
  Point(f, "oeP", 45);
  Point(f, "msP", 53);
  Point(f, "meP", 61);
  Point(f, "tmpsP", 69);
  Point(f, "tmpeP", 77);
  RectF(f, "OriginRF", 85);
  RectF(f, "BoundRF", 101);
  Corners(f, "oRPts", 117);
  Corners(f, "mRPts", 149);
  U(f, "PenColor", 181, 4);
  S(f, "PenWidth", 185, 4);
  U(f, "Trans", 189, 1);
  F32(f, "PrevAngle", 190);
  F32(f, "Angle", 194);
  Add(f, "ImageName", 198, 256, FixtureType::ShortStr);
  U(f, "Deleted", 454, 1);
  F32(f, "BGScale", 455);
  S(f, "VScroll", 459, 4);
  S(f, "HScroll", 463, 4);
  Add(f, "BGName", 467, 256, FixtureType::ShortStr);
  return {"TDrawInfo", 723, f};
}

inline FixtureLayout PtsLayout() {
  using namespace fixture_detail;
  std::vector<FixtureField> f;
  S(f, "ParentNum", 0, 4);
  F64(f, "MediaPos", 4);
  U(f, "MouseAction", 12, 1);
  Add(f, "Press", 13, 10, FixtureType::Raw);
  F32(f, "PenWidth", 23);
  S(f, "oPX", 27, 4);
  S(f, "oPY", 31, 4);
  S(f, "mPX", 35, 4);
  S(f, "mPY", 39, 4);
  S(f, "tmpPX", 43, 4);
  S(f, "tmpPY", 47, 4);
  return {"TPtsInfo", 51, f};
}

// The 4.1.17 object record: the 723-byte one's fields up to HScroll, typed
// here from its own table.
inline FixtureLayout DrawLayout411710() {
  using namespace fixture_detail;
  std::vector<FixtureField> f;
  U(f, "Kind", 0, 1);
  U(f, "SubKind", 1, 1);
  U(f, "RecEvent", 2, 1);
  S(f, "SubEventID", 3, 4);
  S(f, "EventID", 7, 4);
  F64(f, "MediaPos", 11);
  U(f, "NoteBColor", 19, 4);
  S(f, "NoteIndex", 23, 4);
  S(f, "NoteWidth", 27, 4);
  S(f, "NoteHeight", 31, 4);
  U(f, "MouseAction", 35, 1);
  U(f, "isTablet", 36, 1);
  Point(f, "osP", 37);
  Point(f, "oeP", 45);
  Point(f, "msP", 53);
  Point(f, "meP", 61);
  Point(f, "tmpsP", 69);
  Point(f, "tmpeP", 77);
  RectF(f, "OriginRF", 85);
  RectF(f, "BoundRF", 101);
  Corners(f, "oRPts", 117);
  Corners(f, "mRPts", 149);
  U(f, "PenColor", 181, 4);
  S(f, "PenWidth", 185, 4);
  U(f, "Trans", 189, 1);
  F32(f, "PrevAngle", 190);
  F32(f, "Angle", 194);
  Add(f, "ImageName", 198, 256, FixtureType::ShortStr);
  U(f, "Deleted", 454, 1);
  F32(f, "BGScale", 455);
  S(f, "VScroll", 459, 4);
  S(f, "HScroll", 463, 4);
  return {"TDrawInfo411710", 467, f};
}

// The timeline entry of both older formats.
inline FixtureLayout RecHeaderLayout() {
  using namespace fixture_detail;
  std::vector<FixtureField> f;
  S(f, "EventID", 0, 4);
  S(f, "MainID", 4, 4);
  U(f, "Drawed", 8, 1);
  F64(f, "MediaPos", 9);
  return {"TRecHeaderInfo", 17, f};
}

// A recorded state: 729 bytes with the note's name (4.1.18), the first 473
// of them without it (4.1.17).
inline FixtureLayout RecDetailLayout(bool withNoteName) {
  using namespace fixture_detail;
  std::vector<FixtureField> f;
  U(f, "Kind", 0, 1);
  U(f, "SubKind", 1, 1);
  U(f, "RecEvent", 2, 1);
  S(f, "SubEventID", 3, 4);
  S(f, "EventID", 7, 4);
  S(f, "DetailID", 11, 4);
  F64(f, "MediaPos", 15);
  U(f, "NoteBColor", 23, 4);
  S(f, "NoteIndex", 27, 4);
  S(f, "NoteWidth", 31, 4);
  S(f, "NoteHeight", 35, 4);
  U(f, "MouseAction", 39, 1);
  U(f, "isTablet", 40, 1);
  Point(f, "osP", 41);
  Point(f, "oeP", 49);
  Point(f, "msP", 57);
  Point(f, "meP", 65);
  Point(f, "tmpsP", 73);
  Point(f, "tmpeP", 81);
  RectF(f, "OriginRF", 89);
  RectF(f, "BoundRF", 105);
  Corners(f, "oRPts", 121);
  Corners(f, "mRPts", 153);
  U(f, "PenColor", 185, 4);
  S(f, "PenWidth", 189, 4);
  U(f, "Trans", 193, 1);
  F32(f, "PrevAngle", 194);
  F32(f, "Angle", 198);
  Add(f, "ImageName", 202, 256, FixtureType::ShortStr);
  U(f, "Deleted", 458, 1);
  F32(f, "BGScale", 459);
  S(f, "VScroll", 463, 4);
  S(f, "HScroll", 467, 4);
  U(f, "DefaultNote", 471, 1);
  U(f, "Drawed", 472, 1);
  if (!withNoteName) return {"TRecDetailInfo411710", 473, f};
  Add(f, "BGName", 473, 256, FixtureType::ShortStr);
  return {"TRecDetailInfo", 729, f};
}

// A point of a recorded stroke state, both older formats.
inline FixtureLayout RecPtsLayout() {
  using namespace fixture_detail;
  std::vector<FixtureField> f;
  S(f, "ParentNum", 0, 4);
  S(f, "DetailParentNum", 4, 4);
  F64(f, "MediaPos", 8);
  U(f, "MouseAction", 16, 1);
  Add(f, "Press", 17, 10, FixtureType::Raw);
  F32(f, "PenWidth", 27);
  S(f, "oPX", 31, 4);
  S(f, "oPY", 35, 4);
  S(f, "mPX", 39, 4);
  S(f, "mPY", 43, 4);
  S(f, "tmpPX", 47, 4);
  S(f, "tmpPY", 51, 4);
  U(f, "Drawed", 55, 1);
  return {"TRecPtsInfo", 56, f};
}

// The ten bytes of an 80-bit extended float from its parts, laid out by
// hand: the 64-bit mantissa with its explicit integer bit, then the sign and
// the exponent biased by 16383. 1.0 is (0x8000000000000000, 0x3FFF).
inline std::string Extended(uint64_t mantissa, uint16_t signAndExponent) {
  std::string out(10, '\0');
  for (std::size_t i = 0; i < 8; ++i) out[i] = static_cast<char>((mantissa >> (8 * i)) & 0xFF);
  out[8] = static_cast<char>(signAndExponent & 0xFF);
  out[9] = static_cast<char>(signAndExponent >> 8);
  return out;
}

// The ten bytes of a finite value as an 80-bit float, laid out by hand from
// frexp: value = m * 2^e with m in [0.5, 1) is (2m) * 2^(e - 1), 2m carrying
// the explicit integer bit at the top of the 64-bit mantissa.
inline std::string ExtendedOf(double value) {
  if (value == 0) return Extended(0, std::signbit(value) ? 0x8000 : 0);
  int exp = 0;
  const double m = std::frexp(std::fabs(value), &exp);
  const auto mantissa = static_cast<uint64_t>(std::ldexp(m, 64));
  const auto biased = static_cast<uint16_t>(exp - 1 + 16383);
  return Extended(mantissa, static_cast<uint16_t>(biased | (value < 0 ? 0x8000 : 0)));
}

// ---------------------------------------------------------------- building records

// One record: starts as zeros; every Set writes one field at its offset.
// AllSet tells whether every field of the layout was given a value.
class RecordBuilder {
 public:
  explicit RecordBuilder(FixtureLayout layout) : layout_(std::move(layout)), bytes_(layout_.Size, '\0') {}

  RecordBuilder& Int(std::string_view name, int64_t value) {
    const FixtureField& f = Find(name, FixtureType::Int);
    const int bits = static_cast<int>(f.Size * 8);
    const int64_t low = f.Signed ? -(int64_t{1} << (bits - 1)) : 0;
    const int64_t high =
        f.Signed ? (int64_t{1} << (bits - 1)) - 1 : (bits == 64 ? INT64_MAX : (int64_t{1} << bits) - 1);
    if (value < low || value > high) throw std::out_of_range("fixture value does not fit " + f.Name);
    const uint64_t u = static_cast<uint64_t>(value);
    for (std::size_t i = 0; i < f.Size; ++i) bytes_[f.Offset + i] = static_cast<char>((u >> (8 * i)) & 0xFF);
    return *this;
  }

  RecordBuilder& Float(std::string_view name, float value) {
    const FixtureField& f = Find(name, FixtureType::F32);
    const uint32_t u = std::bit_cast<uint32_t>(value);
    for (std::size_t i = 0; i < 4; ++i) bytes_[f.Offset + i] = static_cast<char>((u >> (8 * i)) & 0xFF);
    return *this;
  }

  RecordBuilder& Double(std::string_view name, double value) {
    const FixtureField& f = Find(name, FixtureType::F64);
    const uint64_t u = std::bit_cast<uint64_t>(value);
    for (std::size_t i = 0; i < 8; ++i) bytes_[f.Offset + i] = static_cast<char>((u >> (8 * i)) & 0xFF);
    return *this;
  }

  // Bytes exactly as long as the field.
  RecordBuilder& Raw(std::string_view name, std::string_view value) {
    const FixtureField& f = Find(name, FixtureType::Raw);
    if (value.size() != f.Size) throw std::length_error("fixture raw value has the wrong size for " + f.Name);
    bytes_.replace(f.Offset, f.Size, value);
    return *this;
  }

  // A short string: the length byte, the bytes, zeros after them. The length
  // byte may be given apart to build damaged records.
  RecordBuilder& Str(std::string_view name, std::string_view text, int lengthByte = -1) {
    const FixtureField& f = Find(name, FixtureType::ShortStr);
    if (text.size() > f.Size - 1) throw std::length_error("fixture text too long for " + f.Name);
    bytes_[f.Offset] = static_cast<char>(lengthByte >= 0 ? lengthByte : static_cast<int>(text.size()));
    bytes_.replace(f.Offset + 1, text.size(), text);
    return *this;
  }

  // A short string as the older writers left it: the length byte, the
  // bytes, and behind them whatever the field held before (here bytes that
  // would make a path of the name if they were read).
  RecordBuilder& StrJunk(std::string_view name, std::string_view text) {
    Str(name, text);
    const FixtureField& f = Find(name, FixtureType::ShortStr);
    static constexpr std::string_view kJunk("/..\\:\xCC\x00Z", 8);
    for (std::size_t i = 1 + text.size(); i < f.Size; ++i) bytes_[f.Offset + i] = kJunk[i % kJunk.size()];
    return *this;
  }

  [[nodiscard]] bool AllSet() const { return set_.size() == layout_.Fields.size(); }
  [[nodiscard]] const std::string& Bytes() const { return bytes_; }
  [[nodiscard]] const FixtureLayout& Layout() const { return layout_; }

 private:
  const FixtureField& Find(std::string_view name, FixtureType type) {
    for (const FixtureField& f : layout_.Fields) {
      if (f.Name == name) {
        if (f.Type != type) throw std::logic_error("fixture field " + f.Name + " has another type");
        set_.insert(f.Name);
        return f;
      }
    }
    throw std::logic_error("no fixture field " + std::string(name) + " in " + layout_.Name);
  }

  FixtureLayout layout_;
  std::string bytes_;
  std::set<std::string> set_;
};

// The bytes of a record file: the records one after the other.
inline std::string RecordFile(const std::vector<std::string>& records) {
  std::string out;
  for (const std::string& r : records) out += r;
  return out;
}

}  // namespace veltra::test
