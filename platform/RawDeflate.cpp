#include "platform/RawDeflate.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <stdexcept>

namespace veltra::platform {

namespace {

// Levels 10 to 12 are the near-optimal ones; 10 gets nearly all of their
// gain on our members for a third of the time of 12.
int LibraryLevel(int zipLevel) { return zipLevel >= 9 ? 10 : std::clamp(zipLevel, 1, 9); }

// Finds the bit where the stream's last block starts and the bit where the
// stream ends by walking its blocks with zlib's inflater, which stops at
// every block boundary when asked.
struct TBlockBounds {
  std::uint64_t lastStart = 0;
  std::uint64_t end = 0;
};

TBlockBounds FindBounds(const std::vector<std::uint8_t>& stream, std::size_t rawSize) {
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) throw std::runtime_error("the compressor cannot check its output");
  struct TEnd {
    z_stream& z;
    ~TEnd() { inflateEnd(&z); }
  } end{z};
  std::vector<std::uint8_t> scratch(rawSize + 1);
  z.next_in = const_cast<Bytef*>(stream.data());
  z.avail_in = static_cast<uInt>(stream.size());
  z.next_out = scratch.data();
  z.avail_out = static_cast<uInt>(scratch.size());
  TBlockBounds bounds;
  bool ended = false;
  while (true) {
    const int r = inflate(&z, Z_BLOCK);
    if (r == Z_STREAM_END) break;
    if (r != Z_OK) throw std::runtime_error("the compressor wrote a stream that does not read back");
    // At a block's end the inflater reports in the low six bits how many of
    // the bits it took in are still unread; after the stream's end it drops
    // the rest of the byte, so the end is taken at the last block's end.
    if (!(z.data_type & 128)) continue;
    const std::uint64_t at = std::uint64_t{z.total_in} * 8 - static_cast<std::uint64_t>(z.data_type & 63);
    if (z.data_type & 64) {
      bounds.end = at;
      ended = true;
    } else {
      bounds.lastStart = at;
    }
  }
  if (!ended || z.total_out != rawSize || z.avail_in != 0)
    throw std::runtime_error("the compressor wrote a stream that does not read back");
  return bounds;
}

}  // namespace

TRawDeflater::TRawDeflater(int level) : compressor_(libdeflate_alloc_compressor(LibraryLevel(level))) {
  if (!compressor_) throw std::runtime_error("the compressor cannot start");
}

TRawDeflater::~TRawDeflater() { libdeflate_free_compressor(compressor_); }

std::vector<std::uint8_t> TRawDeflater::Compress(std::span<const std::uint8_t> piece, bool last) {
  std::vector<std::uint8_t> out(libdeflate_deflate_compress_bound(compressor_, piece.size()) + 8);
  const std::size_t n = libdeflate_deflate_compress(compressor_, piece.data(), piece.size(), out.data(), out.size());
  if (n == 0) throw std::runtime_error("the compressor stopped short");
  out.resize(n);
  if (last) return out;
  // The compressor always marks its last block final. Clear that mark and
  // close the piece with an empty stored block: three zero header bits, the
  // padding to the byte, then its length 0 and the length's complement.
  const TBlockBounds bounds = FindBounds(out, piece.size());
  out[bounds.lastStart / 8] &= static_cast<std::uint8_t>(~(1u << (bounds.lastStart % 8)));
  // The header goes into the bits past the stream's end in its last byte,
  // cleared first, or into a fresh byte when fewer than three are left.
  out.resize((bounds.end + 7) / 8);
  const unsigned usedInLast = static_cast<unsigned>(bounds.end % 8);
  if (usedInLast != 0) out.back() &= static_cast<std::uint8_t>((1u << usedInLast) - 1);
  if (usedInLast == 0 || usedInLast > 5) out.push_back(0);
  out.insert(out.end(), {0x00, 0x00, 0xFF, 0xFF});
  return out;
}

}  // namespace veltra::platform
