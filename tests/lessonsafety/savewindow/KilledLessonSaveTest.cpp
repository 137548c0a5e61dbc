// A board killed in the middle of saving a long lesson: the kill leaves the
// previous file as it was, the members assembled so far in the save's
// folder, and (once the archive is being written) hidden temporary files
// beside the document. The next start of the board removes exactly those,
// says nothing about it, and leaves the document, the recording of the
// contents save folder and everything else that lies about untouched.
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <cstdlib>
#include <iostream>

#include "board/files/FilesFixture.h"
#include "lessonsafety/archive/LessonDrawings.h"
#include "platform/SaveJournal.h"

namespace veltra::test {
namespace {

constexpr const char* kChildMarker = "VELTRA_KILLED_LESSON_SAVE";
constexpr const char* kStaging = "$tmp_Veltra4_saveproject";
constexpr int kPages = 300;
constexpr std::uintmax_t MB = 1 << 20;

// Every regular file below the folder with its size; links by name only.
std::map<std::string, std::uintmax_t> Sizes(const fs::path& folder) {
  std::map<std::string, std::uintmax_t> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code sized;
    if (it->is_regular_file(sized) && !it->is_symlink(sized))
      // By name alone: the save may remove a file between the listing and this.
      files[it->path().lexically_relative(folder).string()] = it->file_size(sized);
  }
  return files;
}

std::uintmax_t Total(const std::map<std::string, std::uintmax_t>& files) {
  std::uintmax_t n = 0;
  for (const auto& [name, size] : files) n += size;
  return n;
}

// Bytes of our hidden temporary archives beside the document.
std::uintmax_t HiddenBytes(const fs::path& docs) {
  std::uintmax_t n = 0;
  for (const auto& [name, size] : Sizes(docs))
    if (name.rfind(".lesson.vlp.", 0) == 0 && name != ".lesson.vlp.Zz99Yy") n += size;
  return n;
}

struct TKillPoint {
  const char* Name;
  // True once the save has come as far as the kill should find it.
  std::function<bool(const fs::path& staging, const fs::path& docs)> Reached;
  bool ArchiveBegun;
};

class KilledLessonSave : public FilesTest {
 protected:
  // The child: a board that saves a long lesson over the document until the
  // parent kills it.
  void SaveUntilKilled(const fs::path& work) {
    setenv("TMPDIR", (work / "tmp").c_str(), 1);
    settings = work / "settings";
    TfrmCanvas& b = StartBoard();
    const std::string paper = THandProject::Jpeg(W, H);
    for (int p = 1; p < kPages; ++p) {
      const std::u16string name =
          QString::fromStdString("w_2401021200" + std::to_string(10000 + p) + ".jpg").toStdU16String();
      WriteFile(fs::path(WorkArea) / fs::path(name), paper);
      NoteFileList.push_back(name);
      CacheNoteList.push_back(name);
    }
    std::vector<std::u16string> pages;
    for (const std::u16string& note : NoteFileList) pages.push_back(RecordName(note));
    lesson::TDrawing drawing;
    drawing.NoteWidth = static_cast<uint16_t>(W);
    drawing.NoteHeight = static_cast<uint16_t>(H);
    lesson::DrawLesson(BoardDocument(), pages, drawing);
    (void)b.SaveDoc((work / "docs" / "lesson.vlp").u16string(), 0);
    std::_Exit(3);  // not reached: the save is cut short
  }
};

TEST_F(KilledLessonSave, TheNextStartRemovesTheStagingFolderAndTheHiddenFilesAndKeepsTheDocument) {
  if (const QByteArray work = qgetenv(kChildMarker); !work.isEmpty()) {
    SaveUntilKilled(fs::path(work.toStdString()));
    return;
  }
  const TKillPoint points[] = {
      {"while the members are assembled",
       [](const fs::path& staging, const fs::path& docs) {
         return Total(Sizes(staging)) > 40 * MB && HiddenBytes(docs) == 0;
       },
       false},
      {"while the archive is written",
       [](const fs::path&, const fs::path& docs) { return HiddenBytes(docs) > 8 * MB; }, true},
  };
  for (const TKillPoint& point : points) {
    SCOPED_TRACE(point.Name);
    const fs::path work = FreshDir(std::string("killed-") + point.Name);
    const fs::path docs = work / "docs", tmp = work / "tmp", staging = tmp / kStaging;
    for (const fs::path& f : {docs, tmp, work / "settings"}) fs::create_directories(f);
    WriteFile(docs / "lesson.vlp", "the previous save");
    WriteFile(docs / ".lesson.vlp.Zz99Yy", "looks like ours, is not listed");
    WriteFile(docs / "notes.txt", "the teacher's");

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kChildMarker, QString::fromStdString(work.string()));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=KilledLessonSave."
                 "TheNextStartRemovesTheStagingFolderAndTheHiddenFilesAndKeepsTheDocument"});
    ASSERT_TRUE(child.waitForStarted());
    // Looked at every few milliseconds until the save is as far as asked,
    // or the child has ended without being killed (a fault).
    bool reached = false;
    while (!reached && child.state() != QProcess::NotRunning) {
      reached = point.Reached(staging, docs);
      if (!reached) child.waitForFinished(20);
    }
    ASSERT_TRUE(reached) << "the save ended before the kill: " << child.readAll().toStdString();
    child.kill();  // SIGKILL
    ASSERT_TRUE(child.waitForFinished(60000));
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit);

    // What the kill left.
    EXPECT_EQ(ReadFile(docs / "lesson.vlp"), "the previous save");
    const std::uintmax_t stagingBytes = Total(Sizes(staging)), hiddenBytes = HiddenBytes(docs);
    EXPECT_GT(stagingBytes, 0u);
    if (point.ArchiveBegun) {
      EXPECT_GT(hiddenBytes, 0u);
    }
    ASSERT_TRUE(fs::exists(work / "settings" / platform::kSaveJournalName));
    // Beside the save's folder: a recording waiting in the contents save
    // folder and another program's file, neither the project save's.
    fs::create_directories(tmp / "$tmp_Veltra4_save");
    WriteFile(tmp / "$tmp_Veltra4_save" / "$Audio.wma", "a recording");
    WriteFile(tmp / "other.txt", "another program's");
    std::cout << "[ figures  ] killed " << point.Name << ": " << stagingBytes / MB
              << " MB in the save folder, " << hiddenBytes / MB << " MB beside the document\n";

    // The next start of the board (with a temporary folder of its own, so
    // that nothing but the journal's sweep reaches the killed one's).
    ResetGlobals();
    platform::TDialogScript::Begin();
    settings = work / "settings";
    StartBoard();
    EXPECT_TRUE(platform::TDialogScript::Shown().empty()) << "the clean-up says nothing";
    EXPECT_FALSE(fs::exists(fs::symlink_status(staging)));
    EXPECT_EQ(Sizes(docs), (std::map<std::string, std::uintmax_t>{
                               {".lesson.vlp.Zz99Yy", 30}, {"lesson.vlp", 17}, {"notes.txt", 13}}));
    EXPECT_EQ(ReadFile(docs / "lesson.vlp"), "the previous save");
    EXPECT_EQ(ReadFile(tmp / "$tmp_Veltra4_save" / "$Audio.wma"), "a recording");
    EXPECT_EQ(ReadFile(tmp / "other.txt"), "another program's");
    EXPECT_FALSE(fs::exists(work / "settings" / platform::kSaveJournalName));
    board.reset();
  }
}

}  // namespace
}  // namespace veltra::test
