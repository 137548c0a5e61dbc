/*
 * Streams bytes, text and numbers into one XXH3 128-bit state that each builder owns, and hashes a
 * single span in one call.
 */
#include "platform/ContentDigest.h"

#include <xxhash.h>

#include <array>
#include <new>

namespace veltra::platform {

struct TDigestBuilder::State {
  State() : hash(XXH3_createState()) {
    if (!hash || XXH3_128bits_reset(hash) != XXH_OK) {
      // A constructor that throws never reaches ~State, so the state is freed here; XXH3_freeState
      // accepts null.
      XXH3_freeState(hash);
      throw std::bad_alloc();
    }
  }
  ~State() { XXH3_freeState(hash); }
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  XXH3_state_t* hash;
};

TDigestBuilder::TDigestBuilder() : state_(std::make_unique<State>()) {}
TDigestBuilder::~TDigestBuilder() = default;

void TDigestBuilder::Add(std::span<const std::uint8_t> bytes) {
  XXH3_128bits_update(state_->hash, bytes.data(), bytes.size());
}

void TDigestBuilder::Add(std::string_view text) { XXH3_128bits_update(state_->hash, text.data(), text.size()); }

void TDigestBuilder::Add(std::uint64_t value) {
  std::array<std::uint8_t, 8> bytes{};
  // Shifting fixes the byte order on every machine: 0x0102 is hashed as 02 01 and six zero bytes.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
  Add(bytes);
}

void TDigestBuilder::Add(const TContentDigest& digest) {
  Add(digest.Low);
  Add(digest.High);
}

// Reading the digest leaves the state unchanged, so more pieces may follow.
TContentDigest TDigestBuilder::Result() const {
  const XXH128_hash_t h = XXH3_128bits_digest(state_->hash);
  return {h.low64, h.high64};
}

// Equals a builder's Result over the same bytes, as both use the default seed.
TContentDigest DigestOf(std::span<const std::uint8_t> bytes) {
  const XXH128_hash_t h = XXH3_128bits(bytes.data(), bytes.size());
  return {h.low64, h.high64};
}

}  // namespace veltra::platform
