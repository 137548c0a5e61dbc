// A file's kind from its first bytes, as the desktop's file-type lookup
// reads them: the ZIP local header's first member name, exactly "VLP.dat"
// or "VLT.dat"; anything else, or anything that is not a regular file,
// names no kind, and a FIFO never holds the reader up.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <future>
#include <string>

#include "OpeningFixture.h"
#include "shared/uDocumentKind.h"

namespace veltra::test {
namespace document_kind_test {

namespace fs = std::filesystem;

// A local header (30 bytes) whose member name has the length given, then
// the name's bytes.
std::string LocalHeader(const std::string& name, std::size_t lengthField) {
  std::string head = "PK\x03\x04";
  head.resize(26, '\0');
  head.push_back(static_cast<char>(lengthField & 0xFF));
  head.push_back(static_cast<char>(lengthField >> 8));
  head.resize(30, '\0');
  return head + name;
}

TDocumentKind KindOf(const std::string& bytes) {
  return DocumentKindOfHead(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

TEST(DocumentKind, TheFirstMembersNameTellsAProjectFromALessonAndNothingElseDoes) {
  const struct {
    const char* Case;
    std::string Head;
    TDocumentKind Kind;
  } cases[] = {
      {"project", LocalHeader("VLP.dat", 7) + "more", TDocumentKind::dkProject},
      {"lesson", LocalHeader("VLT.dat", 7), TDocumentKind::dkLesson},
      {"name in other letters", LocalHeader("vlt.dat", 7), TDocumentKind::dkNone},
      {"longer name field", LocalHeader("VLT.dat", 8), TDocumentKind::dkNone},
      {"length beyond the low byte", LocalHeader("VLT.dat", 0x107), TDocumentKind::dkNone},
      {"another first member", LocalHeader("$Audio.wma", 10), TDocumentKind::dkNone},
      {"cut inside the name", LocalHeader("VLT.da", 7), TDocumentKind::dkNone},
      {"no local header", "PK\x05\x06" + LocalHeader("VLT.dat", 7).substr(4), TDocumentKind::dkNone},
      {"text", "VLT.dat VLP.dat and some words of a text file.", TDocumentKind::dkNone},
      {"empty", "", TDocumentKind::dkNone},
  };
  for (const auto& c : cases) EXPECT_EQ(KindOf(c.Head), c.Kind) << c.Case;
}

TEST(DocumentKind, FilesAreReadAsTheBoardWritesThemAndOnlyRegularFilesAreRead) {
  using namespace opening_fixture;
  const fs::path folder = FreshDir("document-kind");
  const fs::path lesson = LessonFile(folder / "Fractions", u"Fractions");
  const fs::path project = PackHeaderFirst({{"VLP.dat", std::string(1368, '\0')}, {"Notes.inx", ""}},
                                           "VLP.dat", folder / "Week 3.zip");
  // The same lesson with its header not first: the desktop does not know
  // it by its content, and neither does this.
  const fs::path headerLast =
      PackHeaderFirst(Contents43(BoardHeader{}, SampleWma()), "$Audio.wma", folder / "late");
  WriteFile(folder / "notes.vlt", "This is a text file, not a lesson.");
  ASSERT_EQ(::mkfifo((folder / "pipe.vlt").c_str(), 0600), 0);
  fs::create_directories(folder / "folder.vlp");

  EXPECT_EQ(DocumentKindOfFile(lesson), TDocumentKind::dkLesson);
  EXPECT_EQ(DocumentKindOfFile(project), TDocumentKind::dkProject);
  EXPECT_EQ(DocumentKindOfFile(headerLast), TDocumentKind::dkNone);
  EXPECT_EQ(DocumentKindOfFile(folder / "notes.vlt"), TDocumentKind::dkNone);
  EXPECT_EQ(DocumentKindOfFile(folder / "folder.vlp"), TDocumentKind::dkNone);
  EXPECT_EQ(DocumentKindOfFile(folder / "missing.vlt"), TDocumentKind::dkNone);
  // No writer ever comes to the FIFO: a reader that waited for one would
  // never answer.
  auto pipe = std::async(std::launch::async, [&] { return DocumentKindOfFile(folder / "pipe.vlt"); });
  ASSERT_EQ(pipe.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "the FIFO held the reader";
  EXPECT_EQ(pipe.get(), TDocumentKind::dkNone);
}

}  // namespace document_kind_test
}  // namespace veltra::test
