// A save killed midway: the board writes a project through temporary files
// beside it and lists them in its save journal while it writes. A process
// that dies then leaves them behind; the next start of the board removes
// exactly those, and nothing else that lies beside the document, however
// much it looks like them.
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>
#include <fstream>
#include <set>

#include "board/files/FilesFixture.h"
#include "platform/SaveJournal.h"

namespace veltra::test {
namespace {

constexpr const char* kChildMarker = "VELTRA_KILLED_SAVE_CHILD";

// Everything in the folder by name, with its bytes.
std::map<std::string, std::string> Files(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(folder))
    files[e.path().filename().string()] = fs::is_symlink(e.symlink_status()) ? "<link>" : ReadFile(e.path());
  return files;
}

TEST(SaveTempNames, OnlyOurTemporaryArchiveNamesQualify) {
  struct TCase {
    const char* Name;
    bool Ours;
  };
  const TCase cases[] = {
      {".lesson.vlp.a1B2c3", true},
      {".x.Zz9zZ9", true},
      {"lesson.vlp.a1B2c3", false},
      {".lesson.vlp", false},
      {".lesson.vlp.a1B2c", false},
      {".lesson.vlp.a1B2c3d", false},
      {".lesson.vlp.a1-2c3", false},
      {"..a1B2c3", false},
      {".a1B2c3", false},
      {"lesson.vlp", false},
      {"", false},
  };
  for (const TCase& c : cases) EXPECT_EQ(platform::IsSaveTempName(c.Name), c.Ours) << c.Name;
}

TEST(SaveJournal, AnEntryLastsAsLongAsTheSaveAndTheSweepRemovesOnlyListedTemporaryFiles) {
  const fs::path folder = FreshDir("journal");
  const fs::path journal = folder / "SaveJournal.lst";
  const fs::path docs = FreshDir("journal-docs");
  const fs::path temp = docs / ".a.vlp.Ab12Cd";
  {
    const platform::TSaveJournalEntry entry(journal, temp);
    EXPECT_TRUE(fs::exists(journal));
  }
  // A finished save leaves nothing to sweep.
  WriteFile(temp, "left");
  EXPECT_TRUE(platform::SweepSaveJournal(journal).empty());
  EXPECT_TRUE(fs::exists(temp));

  // What a save listed and never finished: the temporary file, libzip's
  // beside it, but no other file, no link and nothing not named as ours.
  const fs::path zipTemp = docs / ".a.vlp.Ab12Cd.Qw34Er";
  WriteFile(zipTemp, "partial archive");
  WriteFile(docs / "a.vlp", "the document");
  WriteFile(docs / ".a.vlp.Zz99Yy", "another save's, not listed");
  WriteFile(docs / ".a.vlp.Ab12Cd.notes", "not libzip's name");
  fs::create_symlink(docs / "a.vlp", docs / ".b.vlp.Ab12Cd");
  const auto list = [&](const fs::path& p) {
    std::ofstream out(journal, std::ios::binary | std::ios::app);
    const std::string s = p.string();
    out.write(s.c_str(), static_cast<std::streamsize>(s.size() + 1));
  };
  list(temp);
  list(docs / ".b.vlp.Ab12Cd");  // a link: never followed or removed
  list(docs / "a.vlp");          // not a temporary name
  list(fs::path("relative/.c.vlp.Ab12Cd"));
  const auto removed = platform::SweepSaveJournal(journal);
  EXPECT_EQ(std::set<fs::path>(removed.begin(), removed.end()), (std::set<fs::path>{temp, zipTemp}));
  EXPECT_EQ(Files(docs), (std::map<std::string, std::string>{{"a.vlp", "the document"},
                                                             {".a.vlp.Zz99Yy", "another save's, not listed"},
                                                             {".a.vlp.Ab12Cd.notes", "not libzip's name"},
                                                             {".b.vlp.Ab12Cd", "<link>"}}));
  EXPECT_FALSE(fs::exists(journal));
}

// The child half of the next test: packs a large folder over the document
// with the board's journal and dies by SIGKILL once the archive is being
// written.
void KilledChild(const fs::path& work) {
  platform::TZipAddOptions options = DocumentZipOptions();
  options.SaveJournal = work / "settings" / platform::kSaveJournalName;
  std::int64_t written = 0;
  (void)platform::PackFolder(work / "members", work / "docs" / "lesson.vlp", options,
                             [&](const platform::TZipProgress& p) {
                               if (p.ProgrType != platform::TZipProgressType::ProgressUpdate) return;
                               written += p.FileSize;
                               if (written > (4 << 20)) ::kill(::getpid(), SIGKILL);
                             });
  std::_Exit(3);  // not reached: the save must be cut short
}

class KilledSave : public BoardTest {};

TEST_F(KilledSave, TheNextStartRemovesWhatTheKilledSaveLeftAndNothingElse) {
  if (const QByteArray work = qgetenv(kChildMarker); !work.isEmpty()) {
    KilledChild(fs::path(work.toStdString()));
    return;
  }
  const fs::path work = FreshDir("killed");
  const fs::path docs = work / "docs", members = work / "members";
  fs::create_directories(docs);
  fs::create_directories(members);
  fs::create_directories(work / "settings");
  // Members that take a while to deflate, so the kill comes mid-archive.
  std::string noise(16 << 20, '\0');
  std::uint32_t x = 12345;
  for (char& c : noise) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
  WriteFile(members / "EM_0.dat", noise);
  WriteFile(docs / "lesson.vlp", "the previous save");
  WriteFile(docs / ".lesson.vlp.Zz99Yy", "looks like ours, is not listed");
  WriteFile(docs / "notes.txt", "the teacher's");

  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(kChildMarker, QString::fromStdString(work.string()));
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(),
              {"--gtest_filter=KilledSave.TheNextStartRemovesWhatTheKilledSaveLeftAndNothingElse"});
  ASSERT_TRUE(child.waitForStarted());
  ASSERT_TRUE(child.waitForFinished(120000));
  ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAll().toStdString();

  // The killed save left the previous file as it was and its temporary
  // files beside it.
  std::map<std::string, std::string> left = Files(docs);
  EXPECT_EQ(left.at("lesson.vlp"), "the previous save");
  std::vector<std::string> temporaries;
  for (const auto& [name, bytes] : left)
    if (name.rfind(".lesson.vlp.", 0) == 0 && name != ".lesson.vlp.Zz99Yy") temporaries.push_back(name);
  ASSERT_FALSE(temporaries.empty()) << "the kill came before the save had begun";
  ASSERT_TRUE(fs::exists(work / "settings" / platform::kSaveJournalName));

  // The next start of the board.
  settings = work / "settings";
  Start();
  EXPECT_EQ(Files(docs),
            (std::map<std::string, std::string>{{"lesson.vlp", "the previous save"},
                                                {".lesson.vlp.Zz99Yy", "looks like ours, is not listed"},
                                                {"notes.txt", "the teacher's"}}));
  EXPECT_FALSE(fs::exists(work / "settings" / platform::kSaveJournalName));
}

TEST_F(KilledSave, ABoardSaveListsItsTemporaryFileWhileItWritesAndNotAfter) {
  TfrmCanvas& b = Start();
  const fs::path file = FreshDir("listed") / "doc.vlp";
  const fs::path journal = settings / platform::kSaveJournalName;
  // Looks at the journal whenever the save lets messages run: it lists the
  // folder the members are assembled in, then also the archive beside the
  // file.
  std::string seen;
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, [&] {
    if (!fs::exists(journal)) return;
    const std::string now = ReadFile(journal);
    if (seen.find(now) == std::string::npos) seen += now;
  });
  look.start(0);
  ASSERT_TRUE(b.SaveDoc(file.u16string(), 0));
  look.stop();
  EXPECT_NE(seen.find((fs::path(TempPath) / "$tmp_Veltra4_saveproject").string() + "/"), std::string::npos)
      << seen;
  EXPECT_NE(seen.find((file.parent_path() / ".doc.vlp.").string()), std::string::npos) << seen;
  EXPECT_FALSE(fs::exists(journal)) << "a finished save leaves no entry";
  for (const auto& e : fs::directory_iterator(file.parent_path()))
    EXPECT_EQ(e.path().filename(), "doc.vlp") << "nothing beside the saved file";
}

}  // namespace
}  // namespace veltra::test
