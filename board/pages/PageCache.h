// Drawing many pages' cache images at once, for a reader that needs them
// all (the page list): the pages are spread over a few threads, each with a
// painter of its own, while the document is only read.
#pragma once

#include <filesystem>
#include <span>

#include "board/canvas/PageRender.h"

namespace veltra {

// One cache image to draw: page (0-based) of the source into file.
struct TCacheImageJob {
  int Page = 0;
  std::filesystem::path File;
};

// Draws each job's image with DrawCacheImage; the jobs must name distinct
// files. Returns when all are drawn. A page that cannot be drawn or written
// is traced and left without its image.
void DrawCacheImages(const TPaintSource& source, std::span<const TCacheImageJob> jobs, int boardWidth,
                     int boardHeight, platform::TColor32 noteColor, const TInfo& info);

}  // namespace veltra
