// The page's memory bitmaps and their copy to the screen.
#include "board/uCanvas.h"

#include "platform/Colors.h"

#include <QLabel>
#include <QPixmap>

namespace veltra {

void TfrmCanvas::SetBGScale(double scale) { FBGScale = scale; }

void TfrmCanvas::CreateMemBitmaps() {
  const int w = std::max(1, static_cast<int>(width() * FBGScale));
  const int h = std::max(1, static_cast<int>(height() * FBGScale));
  const platform::TColor32 paper = platform::ColorRefToARGB(NoteColorAt(AppInfo.NoteColor), 255);
  MemBMP = std::make_unique<platform::TBitmap32>(w, h);
  MemBMP->Clear(paper);
  BackBmp = std::make_unique<platform::TBitmap32>(w, h);
  BackBmp->Clear(paper);
}

void TfrmCanvas::RefreshRect(const TRect&) {
  if (!MemBMP) return;
  pb->setPixmap(QPixmap::fromImage(MemBMP->Image()));
  pb->resize(MemBMP->Width(), MemBMP->Height());
}

}  // namespace veltra
