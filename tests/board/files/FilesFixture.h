// A board for the file tests, with helpers that draw a document into its
// lists, take a snapshot of everything a project stores, read an archive's
// members, and hand-make project archives (any version, any member) to open.
#pragma once

#include <QBuffer>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "board/files/DocumentFiles.h"
#include "board/canvas/PageNames.h"
#include "board/render/Documents.h"
#include "board/startup/BoardFixture.h"
#include "platform/Archive.h"
#include "platform/CodePage.h"
#include "platform/Dialogs.h"
#include "shared/RecordStorage.h"

namespace veltra::test {

namespace fs = std::filesystem;

// Everything of the document that a project stores, as record bytes and
// lists, so that two documents compare in one assertion.
struct TDocumentSnapshot {
  std::map<std::string, std::string> Records;  // "EM_0" -> concatenated records
  std::vector<std::u16string> Notes;
  std::vector<std::u16string> StrData;
  friend bool operator==(const TDocumentSnapshot&, const TDocumentSnapshot&) = default;
};

template <typename Info>
std::string RecordBytes(const Info& info) {
  const auto bytes = rec::EncodeRecord(info);
  return std::string(bytes.begin(), bytes.end());
}

inline TDocumentSnapshot Snapshot() {
  TDocumentSnapshot s;
  for (int slot = 0; slot < kSlotCount; ++slot) {
    auto add = [&](const char* prefix, const auto& list, auto convert) {
      std::string bytes;
      for (const auto& item : list) {
        // Points lie in their list by value, the other objects behind owners.
        if constexpr (std::is_same_v<std::decay_t<decltype(item)>, TFreePenPoints>)
          bytes += RecordBytes(convert(item));
        else
          bytes += RecordBytes(convert(*item));
      }
      if (!bytes.empty()) s.Records[std::string(prefix) + "_" + std::to_string(slot)] = bytes;
    };
    add("EM", MasterLists[slot], [](const TEventMaster& x) { return ToInfo(x); });
    add("ED", DetailLists[slot], [](const TEventDetail& x) { return ToInfo(x); });
    add("FreePts", FreePenLists[slot], [](const TFreePenPoints& x) { return ToInfo(x); });
    add("ModifyEvent", ModifyEventLists[slot], [](const TModifyEvent& x) { return ToInfo(x); });
    add("ErasePts", ErasePointsLists[slot], [](const TErasePoints& x) { return ToInfo(x); });
    add("EDSub", DetailSubLists[slot], [](const TEventDetailSub& x) { return ToInfo(x); });
  }
  s.Notes = NoteFileList;
  s.StrData = StrDataList;
  return s;
}

struct TMemberRow {
  std::string Name;
  std::uint64_t Size = 0;
  std::string Method;  // "stor" or "defX", as the outside reader names them
  friend bool operator==(const TMemberRow&, const TMemberRow&) = default;
};

// Bytes that deflate cannot shrink, as a recording or a photograph holds.
inline std::string RandomBytes(std::size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(n, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

inline void PrintTo(const TMemberRow& r, std::ostream* os) { *os << r.Name << " " << r.Size << " " << r.Method; }

// The members as libzip reads them.
inline std::map<std::string, TMemberRow> MembersByLibzip(const fs::path& archive) {
  const platform::TZipListing listing = platform::ListMembers(archive);
  EXPECT_TRUE(listing.Ok()) << listing.Error;
  std::map<std::string, TMemberRow> rows;
  for (const auto& m : listing.Members)
    rows[m.Name] = {m.Name, m.Size, m.Method == platform::TZipMethod::Stored ? "stor" : "defX"};
  return rows;
}

// The members as "unzip -Z" lists them.
inline std::map<std::string, TMemberRow> MembersByUnzip(const fs::path& archive) {
  QProcess unzip;
  unzip.start("unzip", {"-Zl", QString::fromStdString(archive.string())});
  EXPECT_TRUE(unzip.waitForFinished(30000));
  std::map<std::string, TMemberRow> rows;
  const QStringList lines = QString::fromUtf8(unzip.readAllStandardOutput()).split('\n');
  for (const QString& line : lines) {
    const QStringList f = line.simplified().split(' ');
    // -rw-r--r--  3.0 unx  1368 bx  301 defX 24-Jan-02 12:00 VLP.dat
    if (f.size() < 10 || !(f[0].startsWith('-') && f[0].size() == 10)) continue;
    const std::string name = f.mid(9).join(' ').toStdString();
    rows[name] = {name, f[3].toULongLong(), f[6].toStdString()};
  }
  return rows;
}

// A small picture file, as an inserted image or a logo.
inline std::string HandPng() {
  QImage image(8, 6, QImage::Format_ARGB32);
  image.fill(qRgba(10, 200, 30, 255));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

// A project made by hand: members as bytes, packed as the board packs.
struct THandProject {
  std::map<std::string, std::string> Members;

  // A project of the version with one page, one line object on it and the
  // master records in the short (36-byte) form when asked.
  static THandProject Of(const std::string& version, bool shortMasters = false) {
    THandProject p;
    TProjectHeader h;
    h.Version = version;
    h.NoteCount = 1;
    const auto header = EncodeProjectHeader(h);
    p.Members["VLP.dat"] = std::string(header.begin(), header.end());
    p.Members["Notes.inx"] = "w_240102120000000.jpg\r\n";
    p.Members["StrData.dat"] = "";
    p.Members["w_240102120000000.jpg"] = Jpeg(320, 200);
    TEventMaster EM;
    EM.Kind = TEventKind::ekLine;
    EM.NoteName = u"w_240102120000000";
    if (shortMasters) {
      TEMInfo432 r;
      r.Kind = EM.Kind;
      r.NoteName = "w_240102120000000";
      p.Members["EM_0.dat"] = RecordBytes(r);
    } else {
      p.Members["EM_0.dat"] = RecordBytes(ToInfo(EM));
    }
    TEventDetail D;
    D.osP = D.msP = {10, 10};
    D.oeP = D.meP = {100, 50};
    D.OriginRF = D.BoundRF = {10, 10, 90, 40};
    D.NoteWidth = 320;
    D.NoteHeight = 200;
    D.PenColor = kRed;
    D.PenWidth = 3;
    D.Transparent = 255;
    p.Members["ED_0.dat"] = RecordBytes(ToInfo(D));
    return p;
  }

  static std::string Jpeg(int w, int h, QColor color = Qt::white) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes.toStdString();
  }

  fs::path Pack(const std::string& name) const {
    const fs::path folder = FreshDir("hand-" + name);
    for (const auto& [member, bytes] : Members) WriteFile(folder / member, bytes);
    const fs::path archive = TempDir() / name;
    const platform::TZipResult r = platform::PackFolder(folder, archive, DocumentZipOptions());
    EXPECT_TRUE(r.Ok()) << r.Error;
    return archive;
  }
};

class FilesTest : public BoardTest {
 protected:
  TfrmCanvas& StartBoard() {
    TfrmCanvas& b = Start();
    W = b.width();
    H = b.height();
    return b;
  }

  // The current page's name in the records.
  static std::u16string Page(std::size_t i = 0) { return RecordName(NoteFileList.at(i)); }

  // A line object and a pen stroke with its points on page i, in the slot.
  static void Draw(int slot, std::size_t page = 0, int offset = 0) {
    TSampleObject line;
    line.Slot = slot;
    line.Page = Page(page);
    line.Kind = TEventKind::ekLine;
    line.Start = {20 + offset, 30};
    line.End = {120 + offset, 80};
    line.Bound = {20 + offset, 30, 100, 50};
    line.NoteWidth = static_cast<uint16_t>(frmWidth());
    line.NoteHeight = static_cast<uint16_t>(frmHeight());
    AddObject(line);

    TSampleObject pen = line;
    pen.Kind = TEventKind::ekFree;
    pen.Start = {40 + offset, 40};
    pen.End = {70 + offset, 60};
    pen.Bound = {40 + offset, 40, 30, 20};
    TEventDetail& D = AddObject(pen);
    AddStroke(slot, D.EventID, Line({40 + offset, 40}, {70 + offset, 60}, 5), 0.5f);
  }

  static int frmWidth() { return frmCanvas ? frmCanvas->width() : 800; }
  static int frmHeight() { return frmCanvas ? frmCanvas->height() : 600; }

  fs::path Out(const std::string& name) {
    if (out.empty()) out = FreshDir("out");
    return out / name;
  }

  static std::vector<std::u16string> ShownTexts() {
    std::vector<std::u16string> texts;
    for (const auto& d : platform::TDialogScript::Shown()) texts.push_back(d.Text);
    return texts;
  }

  static bool Contains(const std::vector<std::u16string>& texts, std::u16string_view part) {
    for (const auto& t : texts)
      if (t.find(part) != std::u16string::npos) return true;
    return false;
  }

  // The files of the work folder with their contents.
  static std::map<std::string, std::string> WorkFiles() {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(fs::path(WorkArea)))
      if (e.is_regular_file()) files[e.path().filename().string()] = ReadFile(e.path());
    return files;
  }

  int W = 0, H = 0;
  fs::path out;
};

}  // namespace veltra::test
