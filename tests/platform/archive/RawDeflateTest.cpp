#include "platform/RawDeflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

using veltra::platform::TRawDeflater;

namespace {

std::vector<std::uint8_t> Inflate(const std::vector<std::uint8_t>& stream, std::size_t size) {
  z_stream z{};
  EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
  std::vector<std::uint8_t> out(size + 16);
  z.next_in = const_cast<Bytef*>(stream.data());
  z.avail_in = static_cast<uInt>(stream.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int r = inflate(&z, Z_FINISH);
  EXPECT_EQ(r, Z_STREAM_END);
  EXPECT_EQ(z.avail_in, 0u) << "bytes after the stream's end";
  out.resize(z.total_out);
  inflateEnd(&z);
  return out;
}

std::vector<std::uint8_t> Bytes(std::size_t n, int kind, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> data(n);
  for (std::size_t i = 0; i < n; ++i) {
    switch (kind) {
      case 0: data[i] = 0; break;                                              // one repeated byte
      case 1: data[i] = static_cast<std::uint8_t>(random()); break;            // incompressible
      case 2: data[i] = static_cast<std::uint8_t>("<P X=\"12\" Y=\"7\"/>\n"[i % 19]); break;  // text
      default: data[i] = static_cast<std::uint8_t>(i % 29 == 0 ? random() % 7 : i * 3 / 29); break;
    }
  }
  return data;
}

}  // namespace

// Pieces of every kind and many sizes, compressed apart and laid end to end,
// read back as one stream holding exactly the pieces in order: the last
// block's mark is cleared and the closing stored block put right whatever
// bit the piece's data ended on.
TEST(RawDeflate, PiecesLaidEndToEndReadAsOneStream) {
  const std::vector<std::size_t> sizes = {0, 1, 2, 3, 7, 100, 4096, 65535, 65536, 70001, 300000, 1 << 20};
  for (int level : {1, 6, 9}) {
    TRawDeflater deflater(level);
    for (int kind = 0; kind < 4; ++kind) {
      std::vector<std::uint8_t> whole, stream;
      unsigned seed = 1;
      for (std::size_t size : sizes) {
        const auto piece = Bytes(size, kind, seed++);
        const auto out = deflater.Compress(piece, false);
        whole.insert(whole.end(), piece.begin(), piece.end());
        stream.insert(stream.end(), out.begin(), out.end());
        // A stream may end after any piece.
        const auto last = deflater.Compress(Bytes(size % 1000, kind, seed++), true);
        std::vector<std::uint8_t> ended = stream;
        ended.insert(ended.end(), last.begin(), last.end());
        std::vector<std::uint8_t> expected = whole;
        const auto tail = Bytes(size % 1000, kind, seed - 1);
        expected.insert(expected.end(), tail.begin(), tail.end());
        SCOPED_TRACE("level " + std::to_string(level) + " kind " + std::to_string(kind) + " size " +
                     std::to_string(size));
        ASSERT_TRUE(Inflate(ended, expected.size()) == expected);
      }
    }
  }
}
