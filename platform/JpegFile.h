// How the board writes JPEG files: page pictures go into the lesson file
// uncompressed, so each byte the coder saves is a byte less on the disk.
#pragma once

#include <QImage>
#include <filesystem>

namespace veltra::platform {

// Writes the picture as a baseline JPEG at the writer's usual quality with
// Huffman tables fitted to this picture instead of the standard ones: the
// same coefficients, so it decodes to the very pixels the standard tables
// give, in a smaller file. The colour channels are written as the image
// holds them. False when the picture is empty or cannot be written.
// TBitmap32::SaveToFile writes a file named ".jpg" or ".jpeg" this way.
[[nodiscard]] bool SaveJpegFile(const QImage& image, const std::filesystem::path& fileName);

}  // namespace veltra::platform
