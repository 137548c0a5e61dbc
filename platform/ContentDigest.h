// ContentDigest: a 128-bit digest of bytes, to tell content that is the same
// as before from content that changed without keeping or comparing the
// bytes themselves. The board's saves remember one per member they wrote,
// so that the next save of the same file can take an unchanged member from
// the archive as it stands instead of writing and packing it again. Not a
// cryptographic hash: it guards against accidental sameness, not against
// bytes made to collide.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace veltra::platform {

struct TContentDigest {
  std::uint64_t Low = 0;
  std::uint64_t High = 0;
  friend bool operator==(const TContentDigest&, const TContentDigest&) = default;
};

// A digest built from pieces added in order; the same pieces in the same
// order give the same digest, however they are cut.
class TDigestBuilder {
 public:
  TDigestBuilder();
  ~TDigestBuilder();
  TDigestBuilder(const TDigestBuilder&) = delete;
  TDigestBuilder& operator=(const TDigestBuilder&) = delete;

  void Add(std::span<const std::uint8_t> bytes);
  void Add(std::string_view text);
  // A number as its eight little-endian bytes.
  void Add(std::uint64_t value);
  void Add(const TContentDigest& digest);
  [[nodiscard]] TContentDigest Result() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The digest of the bytes alone.
[[nodiscard]] TContentDigest DigestOf(std::span<const std::uint8_t> bytes);

}  // namespace veltra::platform
