// TfrmPreview: a small picture of how a page looks with a background colour,
// a background picture and a logo, with their opacities and the logo's
// place. The settings dialog sets the public fields, shows the preview
// modally and frees it; the picture is drawn once, 100 ms after the window
// was made, by when the fields are set.
#pragma once

#include <QDialog>
#include <QSize>
#include <QTimer>
#include <cstdint>
#include <string>

class QFrame;
class QImage;
class QLabel;
class QPushButton;

namespace veltra {

// What the preview shows.
struct TPreviewFields {
  std::u16string BGFile;            // background picture; empty for none
  std::u16string LogoFile;          // logo picture; empty for none
  std::uint32_t BColor = 0xFFFFFF;  // page colour (Windows colour value)
  int BGTrans = 255;                // 0..255 opacity of the background picture
  int LogoTrans = 255;              // 0..255 opacity of the logo
  int LogoPos = 9;                  // 1..9 in rows of three from the top left
};

// The preview's W x H picture for a board of BoardSize, which the logo is
// scaled from. Null, with the file named in Unreadable, when a picture
// named in the fields cannot be read.
[[nodiscard]] QImage DrawPreviewPicture(int W, int H, const TPreviewFields& Fields, QSize BoardSize,
                                        std::u16string* Unreadable = nullptr);

class TfrmPreview : public QDialog, public TPreviewFields {
 public:
  explicit TfrmPreview(QWidget* owner = nullptr);

  void FormCreate();
  void Timer1Timer();
  void DrawImage();
  void btnOkClick();

  // The board window's size; empty: the size of the screen the preview
  // stands on, which the board fills.
  QSize BoardSize;

  QFrame* pnl;
  QFrame* pnlPreview;
  QLabel* Image1;
  QPushButton* btnOk;
  QTimer Timer1;
};

}  // namespace veltra
