/*
 * Checks who may close the progress window and whose texts it shows: a close request is refused
 * while Cancel is hidden, and a Tag of 1 replaces the caller's caption and status.
 */
#include "shared/uLang.h"
#include "shared/uProgress.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

using namespace veltra;

TEST(Progress, OnlyTheCallerOrAVisibleCancelClosesIt) {
  frmProgress = std::make_unique<TfrmProgress>();
  frmProgress->show();
  EXPECT_FALSE(frmProgress->close()) << "no close from the title bar";
  EXPECT_TRUE(frmProgress->isVisible());
  frmProgress->btnCancel->show();
  frmProgress->btnCancel->click();
  EXPECT_FALSE(frmProgress->isVisible());
  // The click hid the window but left the object alive; this call clears the pointer.
  CloseProgress(frmProgress);
  EXPECT_EQ(frmProgress, nullptr);
}

TEST(Progress, TagOneSetsItsOwnTextsOtherwiseTheCallersStay) {
  LoadLanguage(1033);
  TfrmProgress window;
  EXPECT_EQ(window.size(), QSize(428, 94));
  EXPECT_EQ(window.ProgressBar->geometry(), QRect(35, 40, 361, 17));
  window.SetCaption("Saving");
  window.lblStatus->setText("lesson.vlp");
  window.show();
  EXPECT_EQ(window.windowTitle(), "Saving");
  EXPECT_EQ(window.lblStatus->text(), "lesson.vlp");
  // Hidden first, so that the next show is a real one and meets the new Tag.
  window.hide();
  window.Tag = 1;
  window.show();
  EXPECT_EQ(window.windowTitle(), "Progress status");
  EXPECT_EQ(window.lblStatus->text(), "Updating..");
  EXPECT_EQ(window.btnCancel->text(), "Cancel");
}
