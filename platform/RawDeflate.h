// Raw deflate streams compressed piece by piece on several threads and laid
// end to end: each piece but the last ends on a byte boundary with its last
// block left open, so the pieces read as one stream.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

struct libdeflate_compressor;

namespace veltra::platform {

// One compressor, used by one thread at a time.
class TRawDeflater {
 public:
  // `level` as zip's 1 to 9; 9 searches with the compressor's near-optimal
  // parser, which packs text and fixed-size records a good deal tighter than
  // the classic lazy search at about the same speed.
  explicit TRawDeflater(int level);
  ~TRawDeflater();
  TRawDeflater(const TRawDeflater&) = delete;
  TRawDeflater& operator=(const TRawDeflater&) = delete;

  // The piece as raw deflate data. With `last`, the stream ends there;
  // otherwise it ends byte-aligned with an empty stored block, as a sync
  // flush does, so the next piece's data may follow directly. Throws
  // std::runtime_error when the compressor fails.
  std::vector<std::uint8_t> Compress(std::span<const std::uint8_t> piece, bool last);

 private:
  libdeflate_compressor* compressor_;
};

}  // namespace veltra::platform
