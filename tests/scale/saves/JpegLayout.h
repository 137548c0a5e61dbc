// What the tests of saved page pictures read from a JPEG file: its segments
// up to the scan, the standard encoding of a picture to compare with, and
// pixel comparison.
#pragma once

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <string>
#include <utility>
#include <vector>

namespace veltra::test {

// The segments of a JPEG file up to its first scan: marker and payload.
struct TJpegLayout {
  bool Valid = false;
  std::vector<std::pair<int, std::string>> Segments;

  [[nodiscard]] bool Has(int marker) const {
    for (const auto& [m, _] : Segments)
      if (m == marker) return true;
    return false;
  }
  [[nodiscard]] std::string HuffmanTables() const {
    std::string all;
    for (const auto& [m, payload] : Segments)
      if (m == 0xC4) all += payload;
    return all;
  }
  // Baseline: the only frame is SOF0, and the scan follows.
  [[nodiscard]] bool Baseline() const {
    for (const auto& [m, _] : Segments)
      if (m >= 0xC1 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) return false;
    return Has(0xC0) && Has(0xDA);
  }
};

inline TJpegLayout LayoutOf(const std::string& bytes) {
  TJpegLayout l;
  if (bytes.size() < 4 || static_cast<unsigned char>(bytes[0]) != 0xFF ||
      static_cast<unsigned char>(bytes[1]) != 0xD8)
    return l;
  std::size_t at = 2;
  while (at + 4 <= bytes.size()) {
    if (static_cast<unsigned char>(bytes[at]) != 0xFF) return l;
    const int marker = static_cast<unsigned char>(bytes[at + 1]);
    const std::size_t length = static_cast<std::size_t>(static_cast<unsigned char>(bytes[at + 2])) << 8 |
                               static_cast<unsigned char>(bytes[at + 3]);
    if (length < 2 || at + 2 + length > bytes.size()) return l;
    l.Segments.emplace_back(marker, bytes.substr(at + 4, length - 2));
    at += 2 + length;
    if (marker == 0xDA) {
      // The scan runs to the end-of-image marker.
      l.Valid = bytes.size() >= 2 && static_cast<unsigned char>(bytes[bytes.size() - 2]) == 0xFF &&
                static_cast<unsigned char>(bytes.back()) == 0xD9;
      return l;
    }
  }
  return l;
}

// The picture as Qt's JPEG writer makes it by default: standard tables.
inline std::string StandardJpeg(const QImage& image) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
  return buffer.data().toStdString();
}

inline QImage Decoded(const std::string& bytes) {
  QImage image;
  EXPECT_TRUE(image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()),
                                 "JPEG"));
  return image.convertToFormat(QImage::Format_RGB32);
}

// Index of the first pixel where two pictures differ, -1 when they are equal.
inline long long FirstDifference(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) return static_cast<long long>(y) * a.width() + x;
  return -1;
}

}  // namespace veltra::test
