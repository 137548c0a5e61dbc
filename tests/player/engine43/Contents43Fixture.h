// Builds unpacked 4.3 contents folders for the engine tests: record files
// written from the layout tables of the record tests, text lists and plain
// white note pictures.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/Bitmap32.h"
#include "player/uContents43.h"
#include "player/FakePlayClock.h"
#include "player/uPlay43.h"
#include "shared/records/RecordFixture.h"

namespace veltra::test {

namespace fs = std::filesystem;

// Gathers record bytes in memory, keyed by file name, and puts them on disk only in Write. The
// record methods fill a RecordBuilder from a layout table, append its bytes to the family's
// numbered file and return the folder, so calls can be chained and their order is the order of the
// records. Write has to run before the contents are loaded, and Configure points a TContents43 at
// the same folder and note size. The folder is deleted with the object, which must therefore
// outlive whatever reads it.
constexpr int kNoteW = 400, kNoteH = 300;
constexpr uint32_t kWhite = 0xFFFFFFFF;

// A corner and a size, not two corners: {20, 20, 60, 40} ends at (80, 60).
struct Rect4 {
  int X, Y, W, H;
};

class ContentsFolder {
 public:
  // Notes of noteW x noteH pixels (the engine tests' small notes unless told).
  explicit ContentsFolder(const std::string& name, int noteW = kNoteW, int noteH = kNoteH)
      : noteW_(noteW), noteH_(noteH) {
    // The process id keeps test programs running at the same time apart. Within one process the
    // name must be unique among live objects, since a second one of the same name wipes the first
    // one's folder.
    dir_ = fs::temp_directory_path() / ("veltra-engine43-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "cache2");
  }
  ~ContentsFolder() { fs::remove_all(dir_); }
  const fs::path& Dir() const { return dir_; }

  ContentsFolder& Master(int file, float pos, int kind, int id, const std::string& note = "n1", int touch = -1,
                         int strData = 0) {
    RecordBuilder b(EMLayout(21));
    b.Float("MediaPos", pos).Int("Kind", kind).Int("StrData", strData).Int("EventID", id);
    // A negative touch stands for the file number, so Master(1, ...) without one gets TouchIndex
    // 1.
    b.Int("TouchIndex", touch < 0 ? file : touch).Str("NoteName", note);
    Add("EM", file, b.Bytes());
    return *this;
  }
  ContentsFolder& Detail(int file, int id, Rect4 r, uint32_t color = 0x0000FF, int width = 4, int alpha = 255,
                         bool tablet = false, float angle = 0) {
    RecordBuilder b(EDLayout());
    b.Int("EventID", id);
    // Both start points get the rectangle's near corner and both end points the far one, so a line
    // made here can only run right and down. DetailLine covers the other directions.
    for (const char* p : {"osP", "msP"}) b.Int(std::string(p) + ".X", r.X).Int(std::string(p) + ".Y", r.Y);
    for (const char* p : {"oeP", "meP"})
      b.Int(std::string(p) + ".X", r.X + r.W).Int(std::string(p) + ".Y", r.Y + r.H);
    for (const char* p : {"OriginRF", "BoundRF"})
      b.Int(std::string(p) + ".X", r.X).Int(std::string(p) + ".Y", r.Y).Int(std::string(p) + ".Width", r.W).Int(
          std::string(p) + ".Height", r.H);
    b.Int("PenColor", color).Int("PenWidth", width).Float("Angle", angle).Int("Transparent", alpha);
    b.Int("NoteWidth", noteW_).Int("NoteHeight", noteH_).Int("isTablet", tablet ? 1 : 0);
    Add("ED", file, b.Bytes());
    return *this;
  }
  // A line or arrow from (x0, y0) to (x1, y1), in either direction.
  ContentsFolder& DetailLine(int file, int id, int x0, int y0, int x1, int y1, uint32_t color = 0x0000FF,
                             int width = 4) {
    // Detail takes a corner and a size, which loses the direction: a line from (200, 50) to (100,
    // 50) becomes {100, 50, 100, 0} and would start at x = 100. Its record is therefore replaced
    // by one that keeps the real ends, while the rectangles stay normalised.
    Detail(file, id, {std::min(x0, x1), std::min(y0, y1), std::abs(x1 - x0), std::abs(y1 - y0)}, color, width);
    RecordBuilder b(EDLayout());
    std::string& last = files_["ED_" + std::to_string(file) + ".dat"];
    // Cuts off the record Detail has just appended. The still unfilled builder gives the length to
    // remove, which relies on a record having the same size whatever its values.
    last.resize(last.size() - b.Bytes().size());
    b.Int("EventID", id);
    b.Int("osP.X", x0).Int("osP.Y", y0).Int("msP.X", x0).Int("msP.Y", y0);
    b.Int("oeP.X", x1).Int("oeP.Y", y1).Int("meP.X", x1).Int("meP.Y", y1);
    b.Int("OriginRF.X", std::min(x0, x1)).Int("OriginRF.Y", std::min(y0, y1));
    b.Int("OriginRF.Width", std::abs(x1 - x0)).Int("OriginRF.Height", std::abs(y1 - y0));
    b.Int("BoundRF.X", std::min(x0, x1)).Int("BoundRF.Y", std::min(y0, y1));
    b.Int("BoundRF.Width", std::abs(x1 - x0)).Int("BoundRF.Height", std::abs(y1 - y0));
    b.Int("PenColor", color).Int("PenWidth", width).Int("Transparent", 255);
    b.Int("NoteWidth", noteW_).Int("NoteHeight", noteH_);
    last += b.Bytes();
    return *this;
  }
  ContentsFolder& Pen(int file, int id, float pos, int action, int x, int y, float press = 0) {
    RecordBuilder b(FreePenLayout());
    b.Int("EventID", id).Float("MediaPos", pos).Int("MouseAction", action).Float("Press", press);
    b.Int("oP.X", x).Int("oP.Y", y).Int("mP.X", x).Int("mP.Y", y);
    Add("FreePts", file, b.Bytes());
    return *this;
  }
  ContentsFolder& Erase(int file, int id, float pos, int action, int x, int y) {
    RecordBuilder b(ErasePointsLayout());
    b.Int("EventID", id).Int("MouseAction", action).Float("MediaPos", pos).Int("oP.X", x).Int("oP.Y", y);
    Add("ErasePts", file, b.Bytes());
    return *this;
  }
  ContentsFolder& Modify(int file, float pos, int detailId, int kind, Rect4 r, float angle = 0, int touch = 0) {
    RecordBuilder b(ModifyEventLayout());
    b.Float("MediaPos", pos).Int("DetailID", detailId).Int("Kind", kind);
    b.Int("BoundRF.X", r.X).Int("BoundRF.Y", r.Y).Int("BoundRF.Width", r.W).Int("BoundRF.Height", r.H);
    // The end points follow from the rectangle, so {10, 20, 30, 40} gives meP (40, 60).
    b.Int("msP.X", r.X).Int("msP.Y", r.Y).Int("meP.X", r.X + r.W).Int("meP.Y", r.Y + r.H);
    b.Float("Angle", angle).Int("TouchIndex", touch);
    Add("ModifyEvent", file, b.Bytes());
    return *this;
  }
  ContentsFolder& Sub(int file, int id, int eraseId, Rect4 r, int size) {
    RecordBuilder b(EDSubLayout());
    b.Int("EventID", id).Int("EraseID", eraseId);
    b.Int("BoundRF.X", r.X).Int("BoundRF.Y", r.Y).Int("BoundRF.Width", r.W).Int("BoundRF.Height", r.H);
    b.Float("Angle", 0).Int("Size", size);
    Add("EDSub", file, b.Bytes());
    return *this;
  }
  // Extra bytes at the end of a record file (a damaged file).
  ContentsFolder& Tail(const std::string& family, int file, const std::string& bytes) {
    // The bytes land after the records added so far, so call this last for a file; records added
    // later would follow the extra bytes.
    files_[family + "_" + std::to_string(file) + ".dat"] += bytes;
    return *this;
  }

  // Writes the record files, the text lists and a white picture per note.
  void Write(const std::vector<std::string>& notes = {"n1", "n2", "n3"}, bool withNoteList = true) {
    // Binary mode keeps record bytes that look like line ends unchanged.
    for (const auto& [name, bytes] : files_) std::ofstream(dir_ / name, std::ios::binary) << bytes;
    std::ofstream(dir_ / "StrData.dat", std::ios::binary) << "";
    // Without the list the pictures are still written, so a test can load a folder that lacks only
    // Notes.inx.
    if (withNoteList) {
      std::ofstream list(dir_ / "Notes.inx", std::ios::binary);
      for (const auto& n : notes) list << n << ".jpg\r\n";
    }
    platform::TBitmap32 white(noteW_, noteH_);
    white.Clear(kWhite);
    // A failed ASSERT leaves only this function, which has to return void for it; the calling test
    // runs on with the failure recorded.
    for (const auto& n : notes) ASSERT_TRUE(white.SaveToFile(dir_ / (n + ".jpg")));
  }

  void Configure(player43::TContents43& doc) const {
    doc.WorkFolder = dir_;
    doc.CacheFolder2 = dir_ / "cache2";
    doc.NoteWidth = noteW_;
    doc.NoteHeight = noteH_;
    doc.NoteColor = kWhite;
  }

 private:
  void Add(const std::string& family, int file, const std::string& bytes) {
    // The key is the file name itself, such as EM_0.dat, and the first record creates the entry. A
    // family never added to gets no file.
    files_[family + "_" + std::to_string(file) + ".dat"] += bytes;
  }
  fs::path dir_;
  int noteW_, noteH_;
  std::map<std::string, std::string> files_;
};

}  // namespace veltra::test
