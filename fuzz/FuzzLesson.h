// What the lesson fuzz targets share: the input cut into tagged files, the
// offscreen application their drawing needs, small note pictures for the
// names a note list gives, and a media clock the target moves itself.
//
// An input is a control byte followed by chunks: a tag byte, a 16-bit
// little-endian length and that many bytes (fewer at the end of the input).
// Each target says what its tags stand for; chunks of one tag are joined.
#pragma once

#include <unistd.h>

#include <QGuiApplication>
#include <QImageReader>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/Bitmap32.h"
#include "platform/CodePage.h"
#include "player/uPlay43.h"

namespace veltra::fuzz {

struct TTaggedInput {
  uint8_t Control = 0;
  std::map<uint8_t, std::string> Chunks;  // by tag, the chunks of one tag joined
};

inline TTaggedInput SplitTagged(const uint8_t* data, std::size_t size) {
  TTaggedInput input;
  if (size == 0) return input;
  input.Control = data[0];
  std::size_t pos = 1;
  while (pos + 3 <= size) {
    const uint8_t tag = data[pos];
    std::size_t len = data[pos + 1] | (std::size_t{data[pos + 2]} << 8);
    pos += 3;
    len = std::min(len, size - pos);
    input.Chunks[tag].append(reinterpret_cast<const char*>(data + pos), len);
    pos += len;
  }
  return input;
}

// Little-endian 32-bit floats of a chunk, at most max of them.
inline std::vector<float> FloatsOf(const std::string& chunk, std::size_t max) {
  std::vector<float> out;
  for (std::size_t i = 0; i + 4 <= chunk.size() && out.size() < max; i += 4) {
    float v;
    std::memcpy(&v, chunk.data() + i, 4);
    out.push_back(v);
  }
  return out;
}

// The offscreen application the drawing code needs, made once per run.
// Pictures are decoded within a small allocation limit, so that a picture
// naming a huge size costs nothing.
inline void EnsureGuiApplication(const char* target) {
  static int argc = 1;
  static std::string name = target;
  static char* argv[] = {name.data(), nullptr};
  if (QCoreApplication::instance()) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication app(argc, argv);
  QImageReader::setAllocationLimit(16);
}

// A small white PNG standing in for a note picture.
inline const std::string& NotePictureBytes() {
  static const std::string bytes = [] {
    platform::TBitmap32 white(8, 6);
    white.Clear(0xFFFFFFFF);
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("fuzz-note-" + std::to_string(::getpid()) + ".png");
    if (!white.SaveToFile(file)) std::abort();
    std::ifstream in(file, std::ios::binary);
    std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::error_code ec;
    std::filesystem::remove(file, ec);
    return b;
  }();
  return bytes;
}

// The first few names of a note list that the loader would accept get a
// picture in the play folder; the rest stay missing, as in a damaged lesson.
inline void WriteNotePictures(const std::filesystem::path& play, std::string_view list, int codePage,
                              const std::function<bool(const std::u16string&)>& acceptable, int most = 3) {
  std::size_t start = 0;
  int written = 0;
  while (start < list.size() && written < most) {
    std::size_t end = list.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = list.size();
    const std::string_view line = list.substr(start, end - start);
    start = end + 1;
    const std::u16string name = platform::FromCodePage(line, codePage);
    if (name.empty() || !acceptable(name)) continue;
    std::ofstream(play / std::filesystem::path(name), std::ios::binary) << NotePictureBytes();
    ++written;
  }
}

// The media clock, moved by the target.
struct TFuzzClock : player43::IPlayClock43 {
  int State = player43::kMediaPlaying;
  double Pos = 0;
  int PlayState() const override { return State; }
  double Position() const override { return Pos; }
  void Play() override { State = player43::kMediaPlaying; }
  void Pause() override { State = player43::kMediaPaused; }
  void Stop() override { State = player43::kMediaStopped; }
};

// A broken promise names the target's line, then stops the run.
inline void CheckAt(bool ok, const char* target, int line) {
  if (ok) return;
  std::fprintf(stderr, "%s: check at line %d failed\n", target, line);
  std::abort();
}

// Every rectangle a replay hands over to repaint lies inside its view and
// is not empty; a scroll stays within the view's height.
// What is wrong is told on stderr.
inline bool ChangesInside(const player43::TViewChanges43& changes, const platform::TBitmap32& view) {
  for (const TRect& r : changes.Rects)
    if (r.Left < 0 || r.Top < 0 || r.Right > view.Width() || r.Bottom > view.Height() || r.Width() <= 0 ||
        r.Height() <= 0) {
      std::fprintf(stderr, "repaint rectangle (%d,%d)-(%d,%d) in a view of %dx%d\n", r.Left, r.Top, r.Right,
                   r.Bottom, view.Width(), view.Height());
      return false;
    }
  if (changes.ScrollTo && (*changes.ScrollTo < 0 || *changes.ScrollTo > std::max(view.Height(), 0))) {
    std::fprintf(stderr, "scroll to %d in a view %d high\n", *changes.ScrollTo, view.Height());
    return false;
  }
  return true;
}

}  // namespace veltra::fuzz
