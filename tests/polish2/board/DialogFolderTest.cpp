// The import dialogs a teacher opens from the page ring start in the user's
// documents, not in whatever folder the board was started from, and once a
// file was chosen, in the folder it came from.
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>

#include "BoardPolish.h"
#include "board/uFloatNote.h"
#include "support/BoardParts.h"

namespace veltra::test {
namespace {

class ImportDialogs : public BoardPolishTest {
 protected:
  void TearDown() override {
    QDir::setCurrent(previousDir);
    BoardPolishTest::TearDown();
  }
  static QString Canonical(const fs::path& folder) { return QDir(Q(folder)).canonicalPath(); }

  // Opens the page ring of the floating disc.
  static void OpenPageRing(TfrmCanvas& b) {
    if (!FloatNoteOf(b)->isVisible()) Click(FloatMainOf(b)->btnNote);
    ASSERT_TRUE(WaitUntil([&] { return Exposed(FloatNoteOf(b).get()); }, 20000))
        << "the page ring did not open";
  }

  QString previousDir = QDir::currentPath();
};

TEST_F(ImportDialogs, StartInTheDocumentsAndThenWhereTheLastFileCameFrom) {
  const fs::path documents = HomeDir() / "Documents";
  fs::create_directories(documents);
  const fs::path pictures = FreshDir("class pictures");
  const fs::path picture = pictures / "leaf.png";
  QImage image(64, 48, QImage::Format_RGB32);
  image.fill(Qt::darkGreen);
  ASSERT_TRUE(image.save(Q(picture)));
  // The board was started from a terminal in another folder.
  ASSERT_TRUE(QDir::setCurrent(Q(FreshDir("shell"))));
  SetIni(u"Option", u"ShowImportMsg", u"0");

  TfrmCanvas& b = StartBoard(u"5");
  OpenPageRing(b);
  // The dialogs themselves must show: the script would only note their titles.
  platform::TDialogScript::End();
  QString first;
  const bool pictureDialog =
      WithModal<QFileDialog>([&] { Click(FloatNoteOf(b)->btnLoadImage); },
                             [&](QFileDialog& d) {
                               first = QDir(d.directory()).canonicalPath();
                               // The picture typed in as a path and taken with Enter;
                               // the question that follows is answered Cancel.
                               auto* name = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                               ASSERT_NE(name, nullptr);
                               name->setFocus();
                               QTest::keyClicks(name, Q(picture));
                               platform::TDialogScript::Begin();
                               QTest::keyClick(name, Qt::Key_Return);
                               if (d.isVisible()) d.reject();
                             });
  ASSERT_TRUE(pictureDialog) << "the picture button opened no file dialog";
  EXPECT_EQ(first, Canonical(documents)) << "the picture dialog did not start in the documents";
  const auto shown = platform::TDialogScript::Shown();
  ASSERT_FALSE(shown.empty()) << "the picture was not taken";
  EXPECT_EQ(shown.front().Text, Lang(u"Messages", 152));

  OpenPageRing(b);
  platform::TDialogScript::End();
  QString second;
  const bool documentDialog = WithModal<QFileDialog>([&] { Click(FloatNoteOf(b)->btnOffice); },
                                                     [&](QFileDialog& d) {
                                                       second = QDir(d.directory()).canonicalPath();
                                                       d.reject();
                                                     });
  platform::TDialogScript::Begin();
  ASSERT_TRUE(documentDialog) << "the document button opened no file dialog";
  EXPECT_EQ(second, Canonical(pictures)) << "the document dialog did not start where the last file came from";
}

}  // namespace
}  // namespace veltra::test
