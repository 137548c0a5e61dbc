// What is installed beside the board, resources, images, printers, the
// pointer-driver window, the camera profile check and the debug trace.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pulse/context.h>

#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPrinter>
#include <QPrinterInfo>
#include <QWidget>
#include <filesystem>
#include <string>

#include "platform/Bitmap32.h"
#include "platform/Dialogs.h"
#include "platform/Messages.h"
#include "platform/Resources.h"
#include "shared/uLang.h"
#include "shared/uPrinter.h"
#include "shared/uTrace.h"
#include "shared/uTypes.h"
#include "support/TestSupport.h"

namespace veltra {
namespace {

namespace fs = std::filesystem;

TEST(Installation, ThePlayerIsInstalledWhenItStandsBesideTheBoardAndRuns) {
  const fs::path dir = test::FreshDir("player");
  EXPECT_FALSE(IsPlayerInstalledIn(dir));
  test::WriteFile(dir / "VeltraPlayer", "#!/bin/sh\n");
  // The mode is set explicitly so that the execute bit is off whatever mode the file was created
  // with. Existence alone must not count as installed.
  fs::permissions(dir / "VeltraPlayer", fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_FALSE(IsPlayerInstalledIn(dir)) << "not executable";
  fs::permissions(dir / "VeltraPlayer", fs::perms::owner_all);
  EXPECT_TRUE(IsPlayerInstalledIn(dir));
}

// The check has to fail at three stages: no file, a file that is not a library, and a library
// without the expected functions. Testing only for the file name would pass the last two.
TEST(Installation, TheEncoderIsInstalledOnlyWhenItsLibraryLoadsWithItsEntryPoints) {
  const fs::path dir = test::FreshDir("encoder");
  EXPECT_FALSE(IsMediaEncoderInstalledIn(dir));

  test::WriteFile(dir / "libFramegrab.so", "not a library");
  EXPECT_FALSE(IsMediaEncoderInstalledIn(dir));

  // A real library that loads but does not export the entries.
  Dl_info info{};
  // dladdr tells which loaded file contains the given function, which yields a genuine shared
  // library without a fixed system path. It returns 0 when it finds none.
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&pa_context_new), &info), 0);
  // The text file from the step before has the same name, so the copy must be allowed to overwrite
  // it.
  fs::copy_file(info.dli_fname, dir / "libFramegrab.so", fs::copy_options::overwrite_existing);
  EXPECT_FALSE(IsMediaEncoderInstalledIn(dir));
}

TEST(Installation, ALibraryWithTheEncoderEntriesCounts) {
  // The positive counterpart to the test above: without it, a check that always answered false
  // would pass.
  EXPECT_TRUE(IsMediaEncoderInstalledIn(VELTRA_TEST_ENCODER_DIR));
}

TEST(Resources, PngResourcesLoadIntoImageControls) {
  QLabel label;
  ASSERT_TRUE(platform::PngResourceExists(u"AddNote"));
  // The name is written in another case than in the line above, since resource names are matched
  // without regard to case. An unknown name leaves the label as it was, and a null label gives
  // false.
  EXPECT_TRUE(LoadPngResourceToImage(&label, u"ADDNOTE"));
  EXPECT_EQ(label.pixmap().size(), platform::LoadPngResource(u"AddNote").size());

  QLabel untouched;
  EXPECT_FALSE(LoadPngResourceToImage(&untouched, u"NoSuchPicture"));
  EXPECT_TRUE(untouched.pixmap().isNull());
  EXPECT_FALSE(LoadPngResourceToImage(nullptr, u"AddNote"));
}

TEST(Resources, PenCursorsFillSlotsOneToFive) {
  LoadPenCursors();
  // The order here fixes the slot numbers: slot 1 is names[0] and slot 5 is names[4]. Code that
  // asks for a cursor by number depends on it.
  const char16_t* names[] = {u"CR_DotPEN", u"CR_Rotate", u"CR_ERASER1", u"CR_ERASER2", u"CR_ERASER3"};
  for (int slot = 1; slot <= 5; ++slot) {
    const QCursor expected = platform::LoadCursorResource(names[slot - 1]);
    const QCursor actual = platform::AppCursor(slot);
    // Standard cursor shapes carry no pixmap, so two of them would compare as equal empty images
    // below. This assertion rules that out first.
    ASSERT_EQ(actual.shape(), Qt::BitmapCursor) << slot;
    EXPECT_EQ(actual.pixmap().toImage(), expected.pixmap().toImage()) << slot;
    EXPECT_EQ(actual.hotSpot(), expected.hotSpot()) << slot;
  }
}

TEST(Images, FindsEncodersByMimeTypeIgnoringCase) {
  std::string id;
  EXPECT_GE(FindImageEncoder(u"image/png", id), 0);
  EXPECT_EQ(id, "png");
  EXPECT_GE(FindImageEncoder(u"IMAGE/JPEG", id), 0);
  EXPECT_EQ(id, "jpeg");
  EXPECT_EQ(FindImageEncoder(u"image/bmp", id), 0) << "the bitmap encoder comes first";
  EXPECT_EQ(id, "bmp");
  // On success the index is returned and id is filled in; on failure the result is -1 and id must
  // keep its old value, which this marker makes visible.
  id = "unchanged";
  EXPECT_EQ(FindImageEncoder(u"image/x-unknown", id), -1);
  EXPECT_EQ(id, "unchanged");
}

TEST(Images, SavesBitmapsAsJpeg) {
  const fs::path dir = test::FreshDir("jpeg");
  QImage picture(64, 48, QImage::Format_ARGB32_Premultiplied);
  picture.fill(QColor(200, 40, 40));
  ASSERT_TRUE(SaveBitmapAsJpeg(picture, dir / "note.jpg"));

  platform::TBitmap32 bitmap(32, 16);
  // The value is in ARGB order, so 0xFF2040C0 is red 0x20, green 0x40 and blue 0xC0, the colour
  // expected of page.jpg below. Swapped channels would show up there.
  bitmap.Clear(0xFF2040C0u);
  ASSERT_TRUE(SaveBitmapAsJpeg(bitmap, dir / "page.jpg"));

  struct Check {
    fs::path file;
    QSize size;
    QColor colour;
  };
  for (const Check& c : {Check{dir / "note.jpg", {64, 48}, QColor(200, 40, 40)},
                         Check{dir / "page.jpg", {32, 16}, QColor(0x20, 0x40, 0xC0)}}) {
    QImageReader reader(QString::fromStdString(c.file.string()));
    EXPECT_EQ(reader.format(), "jpeg") << c.file;
    const QImage back = reader.read();
    ASSERT_EQ(back.size(), c.size) << c.file;
    const QColor centre = back.pixelColor(c.size.width() / 2, c.size.height() / 2);
    // JPEG is lossy, so each channel may be off by up to 8. The size, in contrast, must match
    // exactly.
    EXPECT_NEAR(centre.red(), c.colour.red(), 8) << c.file;
    EXPECT_NEAR(centre.green(), c.colour.green(), 8) << c.file;
    EXPECT_NEAR(centre.blue(), c.colour.blue(), 8) << c.file;
  }
  // An empty image and a missing target folder both give false; the folder is not created on the
  // way.
  EXPECT_FALSE(SaveBitmapAsJpeg(QImage(), dir / "empty.jpg"));
  EXPECT_FALSE(SaveBitmapAsJpeg(picture, dir / "missing-folder" / "x.jpg"));
}

TEST(Printers, SelectingAPrinterNeverTouchesTheSystemDefault) {
  // Remembered up front, because the choice made below belongs to this program only and the
  // system's own default is compared with this name again later.
  const std::u16string systemDefault = QPrinterInfo::defaultPrinterName().toStdU16String();
  EXPECT_EQ(GetCurrentPrinterName(), systemDefault);

  SelectDefaultPrinter(u"Veltra Virtual Printer (not installed)");
  EXPECT_EQ(GetCurrentPrinterName(), systemDefault) << "an unknown printer changes nothing";
  EXPECT_FALSE(SetPrinterOrientation(u"Veltra Virtual Printer (not installed)", true));

  const QStringList printers = QPrinterInfo::availablePrinterNames();
  QPrinter job;
  // A machine without printers is a valid case: the current name is empty and there is nothing to
  // apply to the job.
  if (printers.isEmpty()) {
    EXPECT_TRUE(GetCurrentPrinterName().empty());
    EXPECT_FALSE(ApplyCurrentPrinter(job));
    return;
  }
  const std::u16string chosen = printers.back().toStdU16String();
  SelectDefaultPrinter(chosen);
  EXPECT_EQ(GetCurrentPrinterName(), chosen);
  EXPECT_EQ(QPrinterInfo::defaultPrinterName().toStdU16String(), systemDefault);
  // Passing false selects landscape, as the layout check below shows, so true must not be read as
  // meaning landscape.
  ASSERT_TRUE(SetPrinterOrientation(chosen, false));
  ASSERT_TRUE(ApplyCurrentPrinter(job));
  EXPECT_EQ(job.printerName().toStdU16String(), chosen);
  EXPECT_EQ(job.pageLayout().orientation(), QPageLayout::Landscape);
  // An empty name drops the choice, and the system default applies again.
  SelectDefaultPrinter(u"");
  EXPECT_EQ(GetCurrentPrinterName(), systemDefault);
}

TEST(PointerDriver, FindsTheWindowTitledOmnelTool) {
  EXPECT_EQ(FindOmnelToolWindow(), 0u);
  // The form is declared before the message window that refers to it and so is destroyed after it.
  // The search goes by the form's title but must return the message window's handle.
  QWidget form;
  form.setWindowTitle("Omnel-Tool");
  platform::TMessageWindow window(u"TOmnelTool", &form);
  EXPECT_EQ(FindOmnelToolWindow(), window.Handle());
}

struct ProfileCase {
  bool dvCamera;
  const char16_t* profile;
  bool agrees;
  int message;  // 0: none shown
};

// A profile counts as DV by the capital letters in its name, so "dv lower case.prx" is an ordinary
// one and agrees with a camera that is not DV. A DV camera with another profile gives message 166,
// the reverse case 167.
TEST(VideoProfile, TheCameraAndTheProfileMustAgree) {
  ResetGlobals();
  // The folder is freshly made and holds no language file, so Lang falls back on the English text
  // compared at the end of the test.
  LoadLanguage(1033, test::FreshDir("no-language"));
  const ProfileCase cases[] = {
      {true, u"DV Video (NTSC).prx", true, 0},  {false, u"Video 512Kbps.prx", true, 0},
      {true, u"Video 512Kbps.prx", false, 166}, {false, u"DV Video (PAL).prx", false, 167},
      {false, u"dv lower case.prx", true, 0},
  };
  for (const ProfileCase& c : cases) {
    // The device number must reach the camera query unchanged, which askedFor checks; it starts at
    // -1 so that a query that is never made is noticed.
    AppInfo.VideoDevice = 2;
    AppInfo.VideoProfile = c.profile;
    int askedFor = -1;
    std::u16string shown;
    const bool agrees = CheckVideoProfile(
        [&](int index) {
          askedFor = index;
          return c.dvCamera;
        },
        [&](std::u16string_view text) { shown = text; });
    EXPECT_EQ(agrees, c.agrees) << std::string(QString::fromStdU16String(c.profile).toStdString());
    EXPECT_EQ(askedFor, 2);
    EXPECT_EQ(shown, c.message ? Lang(u"Messages", c.message) : std::u16string());
  }
  EXPECT_EQ(Lang(u"Messages", 166),
            u"The selected profile is not for DV camera. Video recording cannot be available.");
  ResetGlobals();
}

TEST(VideoProfile, AMismatchShowsAnErrorBox) {
  ResetGlobals();
  LoadLanguage(1033, test::FreshDir("no-language-box"));
  AppInfo.VideoProfile = u"DV Video.prx";
  platform::TDialogScript::Begin();
  platform::TDialogScript::AnswerMessageBox(platform::IDOK);
  // Without a second argument the message goes to a real message box, so the answer must be
  // scripted beforehand or the test would wait for a user.
  EXPECT_FALSE(CheckVideoProfile([](int) { return false; }));
  const auto shown = platform::TDialogScript::Shown();
  platform::TDialogScript::End();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].Text, Lang(u"Messages", 167));
  // Masking with the icon flag leaves the box free to carry other style bits, such as its buttons.
  EXPECT_EQ(shown[0].Style & platform::MB_ICONERROR, platform::MB_ICONERROR);
  ResetGlobals();
}

TEST(Trace, WritesOneLineToTheErrorOutput) {
  ::testing::internal::CaptureStderr();
  WriteTrace(u"Seite 3 \u00fcbersprungen");
  const std::string err = ::testing::internal::GetCapturedStderr();
  // The character U+00FC must come out as the UTF-8 bytes C3 BC. The literal is split after \xBC
  // because a hex escape takes in every hex digit that follows, and the "be" of the next word
  // would become part of it. Searching for the text, not comparing the whole output, allows
  // something to stand before it on the line.
  EXPECT_NE(err.find("Seite 3 \xC3\xBC"
                     "bersprungen\n"),
            std::string::npos)
      << err;
}

}  // namespace
}  // namespace veltra
