// TPictures: pictures as objects on the page and the clip-art gallery. It
// owns the placing of a picture file as an image object (from the picture
// tool's press, the picture dialog, a region captured in desktop mode and a
// drag from the gallery), the copy of the picture the work folder keeps,
// the picture the picture tool places next (strClipArt) and the gallery
// window (frmGallery), made at its first use. The board window holds one and
// forwards AddImageFile.
#pragma once

#include <memory>
#include <string>
#include <vector>

class QDragMoveEvent;
class QDropEvent;

namespace veltra {

class TfrmCanvas;
class TfrmGallery;

class TPictures {
 public:
  explicit TPictures(TfrmCanvas& Board);
  ~TPictures();
  TPictures(const TPictures&) = delete;
  TPictures& operator=(const TPictures&) = delete;

  // Registers the picture tool and the gallery command, and lets the page
  // take drops.
  void WireGallery();
  // Inserts the picture file as an image object on the current page, fitted
  // to the board; X = Y = -1 centres it on the screen. The work folder keeps
  // a copy under a name no other picture has. False, after one message, when
  // the picture cannot be read, is too large or cannot be kept: nothing is
  // then inserted.
  bool AddImageFile(int X, int Y, const std::u16string& Filename);
  bool PlaceClipArt(int X, int Y) { return AddImageFile(X, Y, strClipArt); }
  // Shows the gallery, made and filled the first time.
  void OpenClipart();
  // The picture dialog's pictures as objects: each placed centred, then all
  // of them selected.
  void PlacePictureFiles(const std::vector<std::u16string>& Files);
  // A picture dragged from the gallery's list over the page and dropped
  // there; true when the event was the gallery's.
  bool pbDragOver(QDragMoveEvent* event);
  bool pbDragDrop(QDropEvent* event);

  // The picture the next press of the picture tool places.
  std::u16string strClipArt;
  std::unique_ptr<TfrmGallery> frmGallery;

 private:
  TfrmCanvas& Board;
};

}  // namespace veltra
