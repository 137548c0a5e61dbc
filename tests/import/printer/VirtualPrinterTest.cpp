// The virtual printer behind the Office button: a picture laid out on paper,
// every page of a multi-page TIFF picture, an office document converted by
// the office program, each printed to a TIFF that comes back to the board's
// import window; a board without the office program says so; and a printed
// file handed over by another process of the user over the process bus.
#include <QCoreApplication>
#include <QLabel>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <unistd.h>

#include "board/import/VirtualPrinter.h"
#include "import/ImportBoard.h"
#include "import/ImportFixtures.h"
#include "platform/ProcessBus.h"

namespace veltra::test {
namespace {

namespace fs = std::filesystem;

const QColor kMagenta(255, 0, 255);

bool NearColour(QColor a, QColor b) {
  return std::abs(a.red() - b.red()) < 16 && std::abs(a.green() - b.green()) < 16 && std::abs(a.blue() - b.blue()) < 16;
}

// Two slides of a flat presentation document, as an office program saves it.
constexpr char kPresentation[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
  xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
  xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
  xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
  xmlns:presentation="urn:oasis:names:tc:opendocument:xmlns:presentation:1.0"
  office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.presentation">
 <office:body>
  <office:presentation>
   <draw:page draw:name="one">
    <draw:frame svg:x="2cm" svg:y="2cm" svg:width="20cm" svg:height="3cm">
     <draw:text-box><text:p>Fractions, first slide</text:p></draw:text-box>
    </draw:frame>
   </draw:page>
   <draw:page draw:name="two">
    <draw:frame svg:x="2cm" svg:y="2cm" svg:width="20cm" svg:height="3cm">
     <draw:text-box><text:p>Fractions, second slide</text:p></draw:text-box>
    </draw:frame>
   </draw:page>
  </office:presentation>
 </office:body>
</office:document>
)";

class VirtualPrinter : public ImportBoardTest {
 protected:
  TfrmTiffImport* Window() const { return board->DocumentImport()->TiffImport(); }
  // The printed document shown in the import window, ready to import.
  bool Arrived(int timeoutMs = 60000) {
    return WaitUntil([&] { return Window() && Exposed(Window()) && Window()->btnImport->isEnabled(); }, timeoutMs);
  }
  void Import() {
    TfrmTiffImport* w = Window();
    Click(w->btnImport);
    ASSERT_TRUE(WaitUntil([&] { return !w->isVisible(); }, 60000)) << "the import did not end";
  }
  // Nothing of a job is left in the printer's folder.
  static bool SpoolEmpty(const fs::path& spool) { return fs::is_empty(spool); }
};

TEST_F(VirtualPrinter, APictureIsPrintedOnPaperAndComesBackAsAPage) {
  TfrmCanvas& b = StartBoard();
  const fs::path picture = FreshDir("pictures") / "Harbour Panorama.png";
  SavePicture(picture, {4000, 1000}, kMagenta);
  Choose(picture);
  ClickOffice();
  ASSERT_TRUE(WaitUntil([&] { return Window() && Exposed(Window()); }, 20000)) << "the import window waits";
  ASSERT_TRUE(Arrived()) << Window()->lblInfo->text().toStdString();
  EXPECT_EQ(Window()->lblPageInfo->text(), "Page 1 of 1");
  Import();
  ASSERT_EQ(PageCount(), 2);
  EXPECT_EQ(b.CurrNote(), 2);
  const QImage page = PageFile(2);
  ASSERT_EQ(page.size(), QSize(1920, 1080)) << "an A4 landscape sheet fitted to the board's height";
  EXPECT_TRUE(NearColour(page.pixelColor(960, 540), kMagenta));
  EXPECT_EQ(page.pixelColor(960, 100), QColor(Qt::white)) << "the sheet's margin above the picture";
  EXPECT_EQ(page.pixelColor(100, 540), QColor(Qt::white));
  EXPECT_TRUE(SpoolEmpty(b.DocumentImport()->SpoolFolder()));
}

TEST_F(VirtualPrinter, EveryPageOfAMultiPageTiffPictureIsPrinted) {
  TfrmCanvas& b = StartBoard();
  const fs::path picture = FreshDir("pictures") / "scans.TIFF";
  MakeTiff(picture, {{600, 800, Qt::red}, {800, 600, Qt::green}, {600, 800, Qt::blue}});
  Choose(picture);
  ClickOffice();
  ASSERT_TRUE(Arrived()) << Window()->lblInfo->text().toStdString();
  EXPECT_EQ(Window()->lblPageInfo->text(), "Page 1 of 3");
  Import();
  ASSERT_EQ(PageCount(), 4);
  EXPECT_TRUE(NearColour(PageFile(2).pixelColor(960, 540), Qt::red));
  EXPECT_TRUE(NearColour(PageFile(3).pixelColor(960, 540), Qt::green));
  EXPECT_TRUE(NearColour(PageFile(4).pixelColor(960, 540), Qt::blue));
  // Each sheet turned with its picture: the portrait sheets are narrow on
  // the board, the landscape one wide.
  EXPECT_EQ(PageFile(2).pixelColor(400, 540), QColor(Qt::white));
  EXPECT_TRUE(NearColour(PageFile(3).pixelColor(400, 540), Qt::green));
  EXPECT_EQ(PageFile(4).pixelColor(400, 540), QColor(Qt::white));
  EXPECT_EQ(b.CurrNote(), 2);
}

TEST_F(VirtualPrinter, APictureThatCannotBeReadIsSaidAndIsNoPictureForLater) {
  TfrmCanvas& b = StartBoard();
  const fs::path picture = FreshDir("pictures") / "broken.png";
  WriteFile(picture, "not a picture");
  Choose(picture);
  ClickOffice();
  EXPECT_EQ(Shown(Lang(u"Import", 1405)), 1);
  EXPECT_TRUE(!Window() || !Window()->isVisible());
  EXPECT_EQ(PageCount(), 1);
  EXPECT_EQ(b.CurrNote(), 1);
}

TEST_F(VirtualPrinter, AnOfficeDocumentIsConvertedAndPrinted) {
  if (!TVirtualPrinter::OfficeAvailable()) VELTRA_MISSING("the office program (soffice) is not installed");
  TfrmCanvas& b = StartBoard();
  const fs::path deck = FreshDir("documents") / "-Fractions (week 2).fodp";
  WriteFile(deck, kPresentation);
  Choose(deck);
  ClickOffice();
  ASSERT_TRUE(Arrived(240000)) << Window()->lblInfo->text().toStdString();
  EXPECT_EQ(Window()->lblPageInfo->text(), "Page 1 of 2");
  Import();
  ASSERT_EQ(PageCount(), 3);
  EXPECT_EQ(b.CurrNote(), 2);
  EXPECT_EQ(PageFileSize(2).width(), 1920);
  EXPECT_TRUE(SpoolEmpty(b.DocumentImport()->SpoolFolder())) << "the conversion leaves nothing behind";
  EXPECT_TRUE(fs::exists(deck));
}

TEST_F(VirtualPrinter, WithoutTheOfficeProgramNothingIsImportedAndTheTeacherIsTold) {
  TfrmCanvas& b = StartBoard();
  const fs::path dir = FreshDir("documents");
  WriteFile(dir / "deck.fodp", kPresentation);
  WriteFile(dir / "clip.wmf", "\xD7\xCD\xC6\x9A");
  TPathOverride hidden(FreshDir("empty-path"));
  ASSERT_FALSE(TVirtualPrinter::OfficeAvailable());
  for (const char* name : {"deck.fodp", "clip.wmf"}) {
    Choose(dir / name);
    ClickOffice();
  }
  EXPECT_EQ(Shown(Lang(u"Import", 1404)), 2);
  EXPECT_TRUE(!Window() || !Window()->isVisible());
  EXPECT_EQ(PageCount(), 1);
  EXPECT_EQ(b.CurrNote(), 1);
}

// The printed file handed over by another process of the user, as a
// printer program of its own would: the board is told first, then the
// import window gets the file's path. The other process is this test
// program run again with the peer's side.
class PrinterHandOver : public ImportBoardTest {};

TEST_F(PrinterHandOver, AnotherProcessHandsOverAPrintedFile) {
  static const bool listening = platform::TProcessBus::Start();
  ASSERT_TRUE(listening);
  TfrmCanvas& b = StartBoard();
  const fs::path tiff = b.DocumentImport()->SpoolFolder() / "from another program.tif";
  MakeTiff(tiff, {{1654, 2339, Qt::green}, {1654, 2339, Qt::green}});
  QProcess peer;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("VELTRA_PEER_RUNTIME", qEnvironmentVariable("XDG_RUNTIME_DIR"));
  env.insert("VELTRA_PEER_TIFF", QString::fromStdU16String(tiff.u16string()));
  peer.setProcessEnvironment(env);
  peer.setProcessChannelMode(QProcess::MergedChannels);
  peer.start(QCoreApplication::applicationFilePath(),
             {"--gtest_filter=PrinterHandOver.DISABLED_PeerSide", "--gtest_also_run_disabled_tests"});
  ASSERT_TRUE(peer.waitForStarted(20000));
  // The board answers the peer while the test waits.
  ASSERT_TRUE(WaitUntil([&] { return peer.state() == QProcess::NotRunning; }, 120000));
  EXPECT_EQ(peer.exitCode(), 0) << peer.readAll().toStdString();
  TfrmTiffImport* w = b.DocumentImport()->TiffImport();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return Exposed(w) && w->btnImport->isEnabled(); }, 20000));
  EXPECT_EQ(w->lblPageInfo->text(), "Page 1 of 2");
  Click(w->btnImport);
  ASSERT_TRUE(WaitUntil([&] { return !w->isVisible(); }, 60000));
  EXPECT_EQ(PageCount(), 3);
  EXPECT_EQ(b.CurrNote(), 2);
  EXPECT_EQ(PageFile(3).pixelColor(960, 1200), QColor(Qt::green));
  EXPECT_FALSE(fs::exists(tiff));
}

TEST_F(PrinterHandOver, DISABLED_PeerSide) {
  const QString tiff = qEnvironmentVariable("VELTRA_PEER_TIFF");
  if (tiff.isEmpty()) GTEST_SKIP() << "run by AnotherProcessHandsOverAPrintedFile";
  // The bus of the board's process, not this process's own.
  qputenv("XDG_RUNTIME_DIR", qgetenv("VELTRA_PEER_RUNTIME"));
  const auto send = [](platform::HWND window, std::uint64_t dwData, const QString& text) {
    std::u16string block = text.toStdU16String();
    block.push_back(u'\0');
    platform::COPYDATASTRUCT cds{dwData, static_cast<std::uint32_t>(block.size() * 2), block.data()};
    platform::SendCopyData(window, 0, cds);
  };
  const platform::HWND board = platform::FindWindow(u"TfrmCanvas", u"");
  ASSERT_NE(board, 0u);
  ASSERT_NE(platform::WindowProcessId(board), static_cast<std::uint32_t>(::getpid()));
  send(board, kPrintedDocumentData, tiff);
  platform::HWND import = 0;
  ASSERT_TRUE(WaitUntil([&] { return (import = platform::FindWindow(u"TfrmTiffImport", u"")) != 0; }, 20000));
  send(import, 0, tiff);
}

}  // namespace
}  // namespace veltra::test
