// Lessons and projects as the board writes them (the header the archive's
// first member) under any name, and files that are neither, for the tests
// of opening a file whatever its name.
#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QString>
#include <filesystem>
#include <sstream>
#include <string>

#include "platform/Archive.h"
#include "support/ContentsFixtures.h"
#include "support/TestSupport.h"

namespace veltra::test::opening_fixture {

namespace fs = std::filesystem;

// The files packed with `header` first, as the board packs its files.
inline fs::path PackHeaderFirst(const Files& files, const std::string& header, const fs::path& archive) {
  const fs::path folder = FreshDir("header-first-" + archive.filename().string());
  for (const auto& [name, data] : files) WriteFile(folder / name, data);
  platform::TZipAddOptions options;
  options.FirstMember = header;
  fs::create_directories(archive.parent_path());
  const platform::TZipResult packed = platform::PackFolder(folder, archive, options);
  EXPECT_TRUE(packed.Ok()) << packed.Error;
  fs::remove_all(folder);
  return archive;
}

// A recorded lesson with its title, saved under the name.
inline fs::path LessonFile(const fs::path& file, const std::u16string& title) {
  BoardHeader header;
  header.Title = title;
  return PackHeaderFirst(Contents43(header, SampleWma()), "VLT.dat", file);
}

// The pages of a project the board saved painted over in one colour, so
// that the screen shows when it is open; packed again as the board packs.
inline void ColourPages(const fs::path& project, QColor colour, const fs::path& out) {
  const fs::path folder = FreshDir("coloured-" + out.filename().string());
  ASSERT_TRUE(platform::ExtractAll(project, folder).Ok());
  std::istringstream list(ReadFile(folder / "Notes.inx"));
  int pages = 0;
  for (std::string line; std::getline(list, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    const QString page = QString::fromStdString((folder / line).string());
    QImage image(page);
    ASSERT_FALSE(image.isNull()) << line;
    image.fill(colour);
    ASSERT_TRUE(image.save(page, "JPEG", 100)) << line;
    ++pages;
  }
  ASSERT_GT(pages, 0);
  platform::TZipAddOptions options;
  options.FirstMember = "VLP.dat";
  fs::create_directories(out.parent_path());
  const platform::TZipResult packed = platform::PackFolder(folder, out, options);
  ASSERT_TRUE(packed.Ok()) << packed.Error;
  fs::remove_all(folder);
}

// Near enough to the colour for a picture that went through JPEG.
inline bool Near(QColor a, QColor b, int tolerance = 12) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

}  // namespace veltra::test::opening_fixture
