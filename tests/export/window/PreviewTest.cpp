// The page preview as the settings dialog shows it: drawn shortly after it
// opens, in the page colour with a black outline and the word "Background";
// the background picture as opaque as asked; the logo scaled from the board
// to the picture and standing in each of its nine places (any other value:
// the top-left corner); OK closes it. What is checked is the picture on the
// screen.
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include "../ExportSupport.h"
#include "board/export/uPreview.h"
#include "support/BoardProgram.h"

namespace veltra::test {
namespace {

constexpr int W = 396, H = 297;  // the picture

class Preview : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGlobals();
    platform::TDialogScript::Begin();
    pictures = FreshDir("pictures");
    LoadLanguage(1033, FreshDir("program"));  // the English texts
  }
  void TearDown() override { platform::TDialogScript::End(); }

  fs::path Solid(const std::string& name, QSize size, QColor color) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    const fs::path file = pictures / name;
    EXPECT_TRUE(image.save(Q(file)));
    return file;
  }

  // Shows the preview modally as the settings dialog does, waits for its
  // picture, grabs what the screen shows of it and closes it with OK.
  QImage Show(const std::function<void(TfrmPreview&)>& set) {
    TfrmPreview preview;
    set(preview);
    QImage seen;
    int result = -1;
    const bool shown = WithModal<TfrmPreview>(
        [&] { result = preview.exec(); },
        [&](TfrmPreview& p) {
          EXPECT_TRUE(WaitUntil([&] { return !p.Image1->pixmap().isNull() || !Boxes().empty(); }, 20000));
          seen = p.Image1->grab().toImage();
          hadPicture = !p.Image1->pixmap().isNull();
          Click(p.btnOk);
        });
    EXPECT_TRUE(shown);
    EXPECT_EQ(result, QDialog::Accepted) << "OK closes the preview";
    return seen;
  }

  fs::path pictures;
  bool hadPicture = false;  // the last preview showed a picture
};

TEST_F(Preview, ShowsThePageColourOutlinedWithTheWordBackground) {
  const QImage seen = Show([](TfrmPreview& p) {
    p.BColor = 0x00FFFF;  // yellow as a Windows colour value
    p.BoardSize = {1000, 800};
  });
  ASSERT_EQ(seen.size(), QSize(W, H));
  EXPECT_EQ(seen.pixelColor(0, 0), QColor(Qt::black));
  EXPECT_EQ(seen.pixelColor(W - 1, H - 1), QColor(Qt::black));
  EXPECT_EQ(seen.pixelColor(W / 2, 0), QColor(Qt::black));
  EXPECT_EQ(seen.pixelColor(5, 5), QColor(255, 255, 0));
  // The word in red from y 100 down, nothing of it above.
  int red = 0, redAbove = 0;
  for (int y = 1; y < H - 1; ++y)
    for (int x = 1; x < W - 1; ++x) {
      const QColor c = seen.pixelColor(x, y);
      if (c.red() > 200 && c.green() < 120) (y >= 100 ? red : redAbove)++;
    }
  EXPECT_GT(red, 200);
  EXPECT_EQ(redAbove, 0);
}

struct TLogoCase {
  int Pos;
  int X, Y;  // where the 40 x 19 logo stands
};

class LogoPlace : public Preview, public ::testing::WithParamInterface<TLogoCase> {};

// A 100 x 50 logo on a 1000 x 800 board: 40 x 19 in the picture
// (Round(39.6), Round(18.5625)), margins Round(3.96) = 4 and Round(3.7125) = 4.
TEST_P(LogoPlace, StandsWhereItsPlaceSays) {
  const TLogoCase& c = GetParam();
  const fs::path logo = Solid("logo.png", {100, 50}, QColor(0, 160, 0));
  const QImage seen = Show([&](TfrmPreview& p) {
    p.BColor = 0xFFFFFF;
    p.LogoFile = logo.u16string();
    p.LogoTrans = 255;
    p.LogoPos = c.Pos;
    p.BoardSize = {1000, 800};
  });
  ASSERT_EQ(seen.size(), QSize(W, H));
  QRect green;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      if (seen.pixelColor(x, y) == QColor(0, 160, 0)) green |= QRect(x, y, 1, 1);
  EXPECT_EQ(green, QRect(c.X, c.Y, 40, 19)) << "place " << c.Pos;
}

INSTANTIATE_TEST_SUITE_P(Places, LogoPlace,
                         ::testing::Values(TLogoCase{1, 4, 4}, TLogoCase{2, 178, 4}, TLogoCase{3, 352, 4},
                                           TLogoCase{4, 4, 139}, TLogoCase{5, 178, 139},
                                           TLogoCase{6, 352, 139}, TLogoCase{7, 4, 274},
                                           TLogoCase{8, 178, 274}, TLogoCase{9, 352, 274},
                                           TLogoCase{0, 0, 0}),
                         [](const auto& info) { return "Place" + std::to_string(info.param.Pos); });

TEST_F(Preview, TheBackgroundPictureIsAsOpaqueAsAsked) {
  const fs::path background = Solid("bg.png", {50, 40}, QColor(0, 0, 255));
  auto countRed = [](const QImage& seen) {
    int red = 0;
    for (int y = 100; y < 180; ++y)
      for (int x = 10; x < W - 10; ++x)
        if (seen.pixelColor(x, y).red() > 150 && seen.pixelColor(x, y).blue() < 120) ++red;
    return red;
  };
  const QImage invisible = Show([&](TfrmPreview& p) {
    p.BGFile = background.u16string();
    p.BGTrans = 0;
  });
  EXPECT_EQ(invisible.pixelColor(W / 2, 50), QColor(Qt::white)) << "an invisible picture";
  EXPECT_GT(countRed(invisible), 200) << "the word shows fully";

  const QImage opaque = Show([&](TfrmPreview& p) {
    p.BGFile = background.u16string();
    p.BGTrans = 255;
  });
  EXPECT_EQ(opaque.pixelColor(W / 2, 50), QColor(0, 0, 255));
  EXPECT_EQ(opaque.pixelColor(5, 5), QColor(Qt::white)) << "the picture leaves a 10-pixel margin";
  EXPECT_EQ(countRed(opaque), 0) << "the picture covers the word";
}

TEST_F(Preview, APictureThatCannotBeReadIsNamedAndNothingIsDrawn) {
  const fs::path broken = pictures / "broken.png";
  WriteFile(broken, "no picture");
  const QImage seen = Show([&](TfrmPreview& p) { p.LogoFile = broken.u16string(); });
  const auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(Utf8(boxes[0].Text).find("broken.png"), std::string::npos) << "[" << Utf8(boxes[0].Text) << "]";
  EXPECT_FALSE(hadPicture) << "the picture stays empty";
  EXPECT_EQ(seen.pixelColor(W / 2, H / 2), seen.pixelColor(5, 5)) << "nothing is drawn in it";
}

}  // namespace
}  // namespace veltra::test
