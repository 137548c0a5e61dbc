// How a record layout is described and coded. A record struct lists its
// fields once, in Fields(), as (member, offset) pairs; each field's byte size
// follows from its codec. DecodeRecord and EncodeRecord walk that one table,
// so every field is read and written at its own offset in little-endian
// order, and RecordIsPacked proves at compile time that the table covers the
// record without gaps or overlaps and ends at the record size.
//
// A record struct needs:
//   static constexpr std::size_t kSize;       // bytes in the file
//   static constexpr auto Fields();           // std::tuple of Field<...>
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>

#include "shared/RecordCodec.h"

namespace veltra::rec {

// ---------------------------------------------------------------- codecs

// The codec of a member type: kSize bytes, Get and Put. Record units add
// specialisations for their compound field types.
template <typename T, typename = void>
struct Codec;

template <typename T>
struct Codec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static constexpr std::size_t kSize = sizeof(T);
  static T Get(const uint8_t* p) { return GetLE<T>(p); }
  static void Put(uint8_t* p, T v) { PutLE<T>(p, v); }
};

// Boolean: one byte; any non-zero byte reads as true, true writes 1.
template <>
struct Codec<bool> {
  static constexpr std::size_t kSize = 1;
  static bool Get(const uint8_t* p) { return p[0] != 0; }
  static void Put(uint8_t* p, bool v) { p[0] = v ? 1 : 0; }
};

// Enumerations are one byte holding the value; a byte outside the named
// values is kept as it is (the loaders decide what it means).
template <typename T>
struct Codec<T, std::enable_if_t<std::is_enum_v<T>>> {
  static_assert(sizeof(T) == 1, "enumerations of the record files are one byte");
  static constexpr std::size_t kSize = 1;
  static T Get(const uint8_t* p) { return static_cast<T>(p[0]); }
  static void Put(uint8_t* p, T v) { p[0] = static_cast<uint8_t>(v); }
};

template <>
struct Codec<float> {
  static constexpr std::size_t kSize = 4;
  static float Get(const uint8_t* p) { return GetF32(p); }
  static void Put(uint8_t* p, float v) { PutF32(p, v); }
};

template <>
struct Codec<double> {
  static constexpr std::size_t kSize = 8;
  static double Get(const uint8_t* p) { return GetF64(p); }
  static void Put(uint8_t* p, double v) { PutF64(p, v); }
};

// Bytes kept as they stand (fields the programs carry but do not interpret).
template <std::size_t N>
struct Codec<std::array<uint8_t, N>> {
  static constexpr std::size_t kSize = N;
  static std::array<uint8_t, N> Get(const uint8_t* p) {
    std::array<uint8_t, N> a{};
    for (std::size_t i = 0; i < N; ++i) a[i] = p[i];
    return a;
  }
  static void Put(uint8_t* p, const std::array<uint8_t, N>& a) {
    for (std::size_t i = 0; i < N; ++i) p[i] = a[i];
  }
};

// Codecs chosen explicitly in a field, for member types that have more than
// one file form.
struct Extended80 {
  static constexpr std::size_t kSize = kExtendedSize;
  static double Get(const uint8_t* p) { return DecodeExtended(p); }
  static void Put(uint8_t* p, double v) { EncodeExtended(p, v); }
};

// A short string of N characters; the member holds the 8-bit bytes.
template <std::size_t N>
struct ShortString {
  static_assert(N >= 1 && N <= 255);
  static constexpr std::size_t kSize = N + 1;
  static constexpr std::size_t kMaxLen = N;
  static std::string Get(const uint8_t* p) { return GetShortString(p, N); }
  static void Put(uint8_t* p, const std::string& v) { PutShortString(p, N, v); }
};

// ---------------------------------------------------------------- fields

template <typename>
struct MemberTypeOf;
template <typename C, typename T>
struct MemberTypeOf<T C::*> {
  using type = T;
};
template <auto Member>
using MemberType = typename MemberTypeOf<decltype(Member)>::type;

// One row of a layout table: the member and its byte offset in the record.
template <auto Member, typename C = Codec<MemberType<Member>>>
struct Field {
  std::size_t Offset;
  static constexpr std::size_t kSize = C::kSize;

  template <typename Info>
  void Read(const uint8_t* record, Info& info) const {
    info.*Member = C::Get(record + Offset);
  }
  template <typename Info>
  void Write(uint8_t* record, const Info& info) const {
    C::Put(record + Offset, info.*Member);
  }
};

template <typename Info>
concept RecordLayout = requires {
  { Info::kSize } -> std::convertible_to<std::size_t>;
  Info::Fields();
};

// True when the fields follow one another from offset 0 without gap or
// overlap and the last one ends at the record size.
template <RecordLayout Info>
consteval bool RecordIsPacked() {
  std::size_t next = 0;
  bool ok = true;
  std::apply([&](const auto&... f) { ((ok = ok && f.Offset == next, next = f.Offset + f.kSize), ...); },
             Info::Fields());
  return ok && next == Info::kSize;
}

template <RecordLayout Info>
[[nodiscard]] Info DecodeRecord(std::span<const uint8_t, Info::kSize> bytes) {
  Info info{};
  std::apply([&](const auto&... f) { (f.Read(bytes.data(), info), ...); }, Info::Fields());
  return info;
}

template <RecordLayout Info>
void EncodeRecord(const Info& info, std::span<uint8_t, Info::kSize> bytes) {
  std::apply([&](const auto&... f) { (f.Write(bytes.data(), info), ...); }, Info::Fields());
}

template <RecordLayout Info>
[[nodiscard]] std::array<uint8_t, Info::kSize> EncodeRecord(const Info& info) {
  std::array<uint8_t, Info::kSize> bytes{};
  EncodeRecord(info, std::span<uint8_t, Info::kSize>(bytes));
  return bytes;
}

}  // namespace veltra::rec
