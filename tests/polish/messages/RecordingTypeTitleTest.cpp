// The Recording Type dialog, opened by the record button when the settings
// leave the kind open, is wide enough for its whole title with the title
// bar's buttons beside it, and for each of its texts: on the offscreen
// platform, and shown by openbox on an X server of its own.
#include <QFontMetrics>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

#include "MessagesFixture.h"
#include "board/recording/RecordingFixture.h"
#include "board/uSelRecType.h"
#include "platform/TitleFit.h"
#include "support/BoardParts.h"
#include "support/XServer.h"

namespace veltra::test {
namespace {

// The width a radio button needs for its indicator and its text.
int RadioNeeds(const QRadioButton& rb) {
  QStyleOptionButton option;
  option.initFrom(&rb);
  const int indicator = rb.style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, &option, &rb) +
                        rb.style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, &option, &rb);
  return indicator + rb.fontMetrics().horizontalAdvance(rb.text());
}

class RecordingTypeDialog : public RecordingTest {
 protected:
  void SetUp() override {
    if (!OnPrivateXServer() && windowManager) return;
    RecordingTest::SetUp();
  }
  void TearDown() override {
    if (!OnPrivateXServer() && windowManager) return;
    RecordingTest::TearDown();
  }

  // Opens the dialog with a click on the record button and checks what the
  // user sees of it; Cancel closes it and nothing is recorded.
  void OpenAndLook() {
    SetIni(u"Option", u"ToolPos", u"1");
    TfrmCanvas& b = StartRecordingBoard(3);
    ASSERT_TRUE(WaitUntil([&] { return Exposed(&b) && !b.FirstShow; }, 20000));
    AppInfo.ContentsType = 3;
    // The dialog itself must show: the script would only note its title.
    platform::TDialogScript::End();
    int titleNeeds = 0;
    QString shownTitle;
    const bool shown = WithModal<TfrmSelRecType>(
        [&] { Click(ToolButton(b, "btnRec")); },
        [&](TfrmSelRecType& d) {
          shownTitle = platform::ShownTitle(d);
          titleNeeds = platform::TitleBarWidth(d);
          EXPECT_EQ(d.windowTitle(), QString::fromStdU16String(Lang(u"SelRecType", 1700)));
          EXPECT_GE(d.width(), titleNeeds) << "the title \"" << shownTitle.toStdString() << "\" is cut";
          // Whatever the window manager made of it, the window is as wide.
          EXPECT_GE(d.frameGeometry().width(), titleNeeds);
          for (QRadioButton* rb : {d.rbAudio, d.rbVideo, d.rbScreen}) {
            EXPECT_TRUE(rb->isVisible());
            EXPECT_GE(rb->width(), RadioNeeds(*rb)) << rb->text().toStdString();
            EXPECT_TRUE(d.rect().contains(QRect(rb->mapTo(&d, QPoint(0, 0)), rb->size())))
                << rb->text().toStdString() << " lies outside the dialog";
          }
          for (QPushButton* button : {d.btnOk, d.btnCancel})
            EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text()));
          EXPECT_GE(d.gbSelRecType->width(),
                    d.gbSelRecType->fontMetrics().horizontalAdvance(d.gbSelRecType->title()));
          Click(d.btnCancel);
        });
    platform::TDialogScript::Begin();
    ASSERT_TRUE(shown) << "the record button did not open the Recording Type dialog";
    EXPECT_TRUE(shownTitle.startsWith(QString::fromStdU16String(Lang(u"SelRecType", 1700))));
    EXPECT_GT(titleNeeds, 0);
    EXPECT_NE(b.RecState(), TRecState::rcRecording) << "Cancel records nothing";
  }

  bool windowManager = false;
};

TEST_F(RecordingTypeDialog, ShowsItsWholeTitleAndTexts) {
  OpenAndLook();
}

class RecordingTypeDialogUnderOpenbox : public RecordingTypeDialog {
 protected:
  RecordingTypeDialogUnderOpenbox() { windowManager = true; }
};

TEST_F(RecordingTypeDialogUnderOpenbox, ShowsItsWholeTitleAndTexts) {
  if (!OnPrivateXServer()) {
    RunOnPrivateXServer("RecordingTypeDialogUnderOpenbox.ShowsItsWholeTitleAndTexts",
                        {QSize(1920, 1080), QStringLiteral("openbox")});
    return;
  }
  OpenAndLook();
}

}  // namespace
}  // namespace veltra::test
