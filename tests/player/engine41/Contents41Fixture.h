// Builds unpacked contents folders of the two older formats (4.1.18/4.2 and
// 4.1.17) for the engine tests, and whole contents files of them: record
// files written from the layout tables of the record tests (never through
// the product's codecs), names with the older writers' junk behind them,
// pressures laid out by hand as 80-bit floats, the text list of the notes
// and plain white note pictures.
//
// Objects, states, timeline entries and points are given one by one, in the
// order they stand in their files; a few helpers write the usual groups (an
// object with its first state and its timeline entry, a stroke's points).
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/Bitmap32.h"
#include "player/FakePlayClock.h"
#include "player/uPlay43.h"
#include "shared/records/RecordFixture.h"
#include "support/ContentsFixtures.h"
#include "support/TestSupport.h"

namespace veltra::test {

namespace fs41 = std::filesystem;

enum class OldFormat {
  F41181,   // 4.1.18 and 4.2: four pen users, 723/729-byte records with the note's name
  F411710,  // 4.1.17.10/.11: the main user only, 467/473-byte records
};

constexpr int kOldNoteW = 400, kOldNoteH = 300;
constexpr uint32_t kOldWhite = 0xFFFFFFFF;

// Kinds and mouse actions as the files hold them.
namespace old41 {
constexpr int kBackground = 0, kImage = 1, kFree = 2, kBrush = 3, kLine = 4, kRect = 5, kFillRect = 6,
              kEllipse = 7, kFillEllipse = 8, kBArrow = 9, kEArrow = 10, kSelect = 11, kEraseAll = 12,
              kMove = 19, kResize = 20, kRotate = 21, kNoteChange = 22, kDelAll = 23, kDel = 24, kZoom = 25,
              kScroll = 26, kMoveAll = 27, kPaste = 28;
constexpr int kDown = 1, kMoveAct = 2, kUp = 3;
}  // namespace old41

// The fields an object ("MainEvt") and a state ("RecDetail") share. Points
// are note coordinates of a note of NoteWidth x NoteHeight.
struct OldShape {
  int Kind = old41::kLine;
  int SubKind = 0;
  int RecEvent = 0;
  int SubEventID = 0;  // of a delete: the deleted object
  int EventID = 0;
  double MediaPos = 0;
  int NoteIndex = 1;   // 1-based; of a note change the note that becomes current
  std::string BGName;  // 4.1.18: the note picture the object lies on ("n1.jpg"); empty: note NoteIndex's
  int NoteWidth = 0, NoteHeight = 0;  // 0: the folder's note size
  uint32_t NoteBColor = 0xFFFFFF;
  int MouseAction = 0;
  bool isTablet = false;
  // Start and end point (osP/msP and oeP/meP); BoundRF and OriginRF span them.
  int X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
  uint32_t PenColor = 0x0000FF;  // Windows colour (red)
  int PenWidth = 4;
  bool Trans = false;  // light pen
  float Angle = 0;
  std::string ImageName;
  bool Deleted = false;
  float BGScale = 0;
  int VScroll = 0, HScroll = 0;
  bool DefaultNote = false;  // states only
  bool Drawed = false;       // states only (the players keep their own)
  bool Junk = true;          // garbage behind the short strings, as the older writers left
};

// A point of a stroke.
struct OldPt {
  double Pos;
  int Action;  // old41::kDown, kMoveAct, kUp
  int X, Y;
  double Press = 0;
  float Width = 0;
};

class OldContentsFolder {
 public:
  explicit OldContentsFolder(const std::string& name, OldFormat format, int noteW = kOldNoteW,
                             int noteH = kOldNoteH)
      : format_(format), noteW_(noteW), noteH_(noteH) {
    static std::atomic<int> serial{0};
    dir_ = TempDir() / ("engine41-" + name + "-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
    fs41::remove_all(dir_);
    fs41::create_directories(dir_);
    fs41::create_directories(dir_.parent_path() / (dir_.filename().string() + "-cache2"));
  }
  ~OldContentsFolder() {
    std::error_code ec;
    fs41::remove_all(dir_, ec);
    fs41::remove_all(CacheDir(), ec);
  }
  OldContentsFolder(const OldContentsFolder&) = delete;
  OldContentsFolder& operator=(const OldContentsFolder&) = delete;

  [[nodiscard]] const fs41::path& Dir() const { return dir_; }
  // A folder for the note cache, beside the play folder.
  [[nodiscard]] fs41::path CacheDir() const { return dir_.parent_path() / (dir_.filename().string() + "-cache2"); }
  [[nodiscard]] OldFormat Format() const { return format_; }
  [[nodiscard]] int NoteW() const { return noteW_; }
  [[nodiscard]] int NoteH() const { return noteH_; }
  [[nodiscard]] bool Full() const { return format_ == OldFormat::F41181; }

  // The file of a family ("MainEvt", "RecDetail", "RecHeader", "Pts",
  // "RecPts") of a pen user: "MainEvt.evt", "MainEvt_User2.evt".
  [[nodiscard]] static std::string FileOf(const std::string& family, int user) {
    return family + (user == 0 ? std::string() : "_User" + std::to_string(user)) + ".evt";
  }

  // ---- records one by one

  OldContentsFolder& Object(int user, const OldShape& s) {
    RecordBuilder b(Full() ? DrawLayout() : DrawLayout411710());
    FillShape(b, s);
    Add("MainEvt", user, b.Bytes());
    return *this;
  }
  OldContentsFolder& State(int user, int detailId, const OldShape& s) {
    RecordBuilder b(RecDetailLayout(Full()));
    FillShape(b, s);
    b.Int("DetailID", detailId).Int("DefaultNote", s.DefaultNote ? 1 : 0).Int("Drawed", s.Drawed ? 1 : 0);
    Add("RecDetail", user, b.Bytes());
    return *this;
  }
  OldContentsFolder& Entry(int user, int mainId, double pos, int entryId = 0) {
    RecordBuilder b(RecHeaderLayout());
    b.Int("EventID", entryId).Int("MainID", mainId).Int("Drawed", 0).Double("MediaPos", pos);
    Add("RecHeader", user, b.Bytes());
    return *this;
  }
  // A point of a recorded state (its DetailID) of the object parent.
  OldContentsFolder& RecPoint(int user, int parent, int detailId, const OldPt& p) {
    RecordBuilder b(RecPtsLayout());
    b.Int("ParentNum", parent).Int("DetailParentNum", detailId).Double("MediaPos", p.Pos);
    b.Int("MouseAction", p.Action).Raw("Press", ExtendedOf(p.Press)).Float("PenWidth", p.Width);
    b.Int("oPX", p.X).Int("oPY", p.Y).Int("mPX", p.X).Int("mPY", p.Y).Int("tmpPX", p.X).Int("tmpPY", p.Y);
    b.Int("Drawed", 0);
    Add("RecPts", user, b.Bytes());
    return *this;
  }
  // A point of an object (the object's own stroke, "Pts.evt").
  OldContentsFolder& Point(int user, int parent, const OldPt& p) {
    RecordBuilder b(PtsLayout());
    b.Int("ParentNum", parent).Double("MediaPos", p.Pos).Int("MouseAction", p.Action);
    b.Raw("Press", ExtendedOf(p.Press)).Float("PenWidth", p.Width);
    b.Int("oPX", p.X).Int("oPY", p.Y).Int("mPX", p.X).Int("mPY", p.Y).Int("tmpPX", p.X).Int("tmpPY", p.Y);
    Add("Pts", user, b.Bytes());
    return *this;
  }
  // Bytes of their own at the end of a record file (a damaged file).
  OldContentsFolder& Tail(const std::string& family, int user, const std::string& bytes) {
    Add(family, user, bytes);
    return *this;
  }

  // ---- the usual groups

  // An object as it first shows: the object, its first state (DetailID
  // detailId) and its timeline entry at its MediaPos (none for -1).
  OldContentsFolder& Shape(int user, const OldShape& s, int detailId) {
    Object(user, s);
    State(user, detailId, s);
    if (s.MediaPos >= 0) Entry(user, s.EventID, s.MediaPos);
    return *this;
  }
  // A later state of an object already given (moved, resized, rotated:
  // SubKind) with its timeline entry.
  OldContentsFolder& Modified(int user, const OldShape& s, int detailId) {
    State(user, detailId, s);
    Entry(user, s.EventID, s.MediaPos);
    return *this;
  }
  // A stroke object (s.Kind free pen or brush) with its first state, its
  // timeline entry and the state's points; the object's own points too.
  OldContentsFolder& Stroke(int user, OldShape s, int detailId, const std::vector<OldPt>& pts) {
    if (!pts.empty()) {
      int x0 = pts[0].X, y0 = pts[0].Y, x1 = x0, y1 = y0;
      for (const OldPt& p : pts) {
        x0 = std::min(x0, p.X), y0 = std::min(y0, p.Y), x1 = std::max(x1, p.X), y1 = std::max(y1, p.Y);
      }
      if (s.X0 == 0 && s.Y0 == 0 && s.X1 == 0 && s.Y1 == 0) s.X0 = x0, s.Y0 = y0, s.X1 = x1, s.Y1 = y1;
    }
    Shape(user, s, detailId);
    for (const OldPt& p : pts) Point(user, s.EventID, p);
    StrokePoints(user, s.EventID, detailId, pts);
    return *this;
  }
  // The points of a state (a later state of a stroke).
  OldContentsFolder& StrokePoints(int user, int parent, int detailId, const std::vector<OldPt>& pts) {
    for (const OldPt& p : pts) RecPoint(user, parent, detailId, p);
    return *this;
  }
  // A note change to note (1-based) at pos, with its entry; 4.1.18 names the
  // note's picture.
  OldContentsFolder& NoteChange(int user, int eventId, double pos, int note) {
    OldShape s;
    s.Kind = old41::kNoteChange;
    s.EventID = eventId;
    s.MediaPos = pos;
    s.NoteIndex = note;
    Object(user, s);
    if (pos >= 0) Entry(user, eventId, pos);
    return *this;
  }
  // An event object (delete, delete all, zoom, scroll ...) with its entry.
  OldContentsFolder& Event(int user, const OldShape& s) {
    Object(user, s);
    if (s.MediaPos >= 0) Entry(user, s.EventID, s.MediaPos);
    return *this;
  }

  // The points of a straight stroke from (x0, y0) to (x1, y1): down, n - 2
  // moves and up, spread from pos over dur seconds.
  static std::vector<OldPt> Line(double pos, int x0, int y0, int x1, int y1, int n = 6, double dur = 0.5,
                                 float width = 0, double press = 0) {
    std::vector<OldPt> out;
    n = std::max(n, 2);
    for (int i = 0; i < n; ++i) {
      const int action = i == 0 ? old41::kDown : (i == n - 1 ? old41::kUp : old41::kMoveAct);
      out.push_back({pos + dur * i / (n - 1), action, x0 + (x1 - x0) * i / (n - 1), y0 + (y1 - y0) * i / (n - 1),
                     press, width});
    }
    return out;
  }

  // ---- writing

  // The name of a note picture in the list: "n1.jpg".
  static std::string NoteFile(const std::string& note) { return note + ".jpg"; }

  // Writes the record files (the main user's five always, empty when given
  // nothing; a user's only when given something), "Notes.inx" and a white
  // picture per note. Files named in leaveOut are not written.
  void Write(const std::vector<std::string>& notes = {"n1", "n2", "n3"}, bool withNoteList = true,
             const std::set<std::string>& leaveOut = {}) {
    notes_ = notes;
    for (const char* family : {"MainEvt", "RecDetail", "RecHeader", "Pts", "RecPts"}) files_[FileOf(family, 0)];
    for (const auto& [name, bytes] : files_)
      if (!leaveOut.contains(name)) std::ofstream(dir_ / name, std::ios::binary) << bytes;
    if (withNoteList && !leaveOut.contains("Notes.inx")) {
      std::ofstream list(dir_ / "Notes.inx", std::ios::binary);
      for (const auto& n : notes) list << NoteFile(n) << "\r\n";
    }
    platform::TBitmap32 white(noteW_, noteH_);
    white.Clear(kOldWhite);
    for (const auto& n : notes)
      if (!leaveOut.contains(NoteFile(n))) {
        ASSERT_TRUE(white.SaveToFile(dir_ / NoteFile(n)));
      }
  }

  // A note picture of one colour (a PNG under a ".jpg" name reads as well;
  // JPEG would blur the edges the tests look at).
  void Picture(const std::string& file, uint32_t argb, int w = 0, int h = 0) const {
    platform::TBitmap32 bmp(w ? w : noteW_, h ? h : noteH_);
    bmp.Clear(argb);
    ASSERT_TRUE(bmp.SaveToFile(dir_ / file));
  }

  // The version text the header of a file of this format carries.
  [[nodiscard]] std::string VersionText() const { return Full() ? "4.1.18.1" : "4.1.17.10"; }

  // The header of a whole contents file of this folder.
  [[nodiscard]] OldHeader Header(std::uint8_t mediaKind = 1) const {
    OldHeader h;
    h.MediaKind = mediaKind;
    h.Version = VersionText();
    h.NoteWidth = noteW_;
    h.NoteHeight = noteH_;
    h.NoteBColor = 0xFFFFFF;
    h.StartNote = 1;
    return h;
  }

  // The files of a whole contents file: everything Write put into the folder,
  // the header "VLT.dat" and the media under the name of its kind (packed
  // with PackContents).
  [[nodiscard]] Files ContentsFiles(const OldHeader& header, const std::string& media) const {
    Files files;
    for (const auto& e : fs41::directory_iterator(dir_))
      if (e.is_regular_file()) files[e.path().filename().string()] = ReadFile(e.path());
    files["VLT.dat"] = OldHeaderBytes(header);
    files[header.MediaKind == 2 ? "$Video.wmv" : "$Audio.wma"] = media;
    return files;
  }

  // The bytes given for a record file so far.
  [[nodiscard]] const std::string& Bytes(const std::string& file) { return files_[file]; }

 private:
  void Add(const std::string& family, int user, const std::string& bytes) {
    if (!Full() && user != 0) throw std::logic_error("the 4.1.17 format has the main user only");
    files_[FileOf(family, user)] += bytes;
  }

  void FillShape(RecordBuilder& b, const OldShape& s) const {
    b.Int("Kind", s.Kind).Int("SubKind", s.SubKind).Int("RecEvent", s.RecEvent);
    b.Int("SubEventID", s.SubEventID).Int("EventID", s.EventID).Double("MediaPos", s.MediaPos);
    b.Int("NoteBColor", s.NoteBColor).Int("NoteIndex", s.NoteIndex);
    b.Int("NoteWidth", s.NoteWidth ? s.NoteWidth : noteW_).Int("NoteHeight", s.NoteHeight ? s.NoteHeight : noteH_);
    b.Int("MouseAction", s.MouseAction).Int("isTablet", s.isTablet ? 1 : 0);
    for (const char* p : {"osP", "msP", "tmpsP"}) b.Int(std::string(p) + ".X", s.X0).Int(std::string(p) + ".Y", s.Y0);
    for (const char* p : {"oeP", "meP", "tmpeP"}) b.Int(std::string(p) + ".X", s.X1).Int(std::string(p) + ".Y", s.Y1);
    const float x = static_cast<float>(std::min(s.X0, s.X1)), y = static_cast<float>(std::min(s.Y0, s.Y1));
    const float w = static_cast<float>(std::abs(s.X1 - s.X0)), h = static_cast<float>(std::abs(s.Y1 - s.Y0));
    for (const char* r : {"OriginRF", "BoundRF"})
      b.Float(std::string(r) + ".X", x).Float(std::string(r) + ".Y", y).Float(std::string(r) + ".Width", w).Float(
          std::string(r) + ".Height", h);
    // The corners of the box, clockwise from the top left.
    const int cx[4] = {int(x), int(x + w), int(x + w), int(x)}, cy[4] = {int(y), int(y), int(y + h), int(y + h)};
    for (const char* c : {"oRPts", "mRPts"})
      for (int i = 0; i < 4; ++i) {
        const std::string n = std::string(c) + "[" + std::to_string(i) + "]";
        b.Int(n + ".X", cx[i]).Int(n + ".Y", cy[i]);
      }
    b.Int("PenColor", s.PenColor).Int("PenWidth", s.PenWidth).Int("Trans", s.Trans ? 1 : 0);
    b.Float("PrevAngle", 0).Float("Angle", s.Angle);
    if (s.Junk)
      b.StrJunk("ImageName", s.ImageName);
    else
      b.Str("ImageName", s.ImageName);
    b.Int("Deleted", s.Deleted ? 1 : 0).Float("BGScale", s.BGScale).Int("VScroll", s.VScroll).Int("HScroll", s.HScroll);
    if (Full()) {
      const std::string bg = s.BGName.empty() ? DefaultNoteName(s.NoteIndex) : s.BGName;
      if (s.Junk)
        b.StrJunk("BGName", bg);
      else
        b.Str("BGName", bg);
    }
  }
  // The picture of note n (1-based) of the default notes n1, n2, n3.
  static std::string DefaultNoteName(int note) { return "n" + std::to_string(std::max(note, 1)) + ".jpg"; }

  OldFormat format_;
  fs41::path dir_;
  int noteW_, noteH_;
  std::vector<std::string> notes_;
  std::map<std::string, std::string> files_;
};

// The older engines' tests go by the names they were written with.
using FakeClock41 = FakeClock;
inline bool Near41(uint32_t a, uint32_t b, int tol = 24) { return NearARGB(a, b, tol); }

}  // namespace veltra::test
