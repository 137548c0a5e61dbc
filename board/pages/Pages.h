// TPages: the document's pages as the board moves through them. It owns the
// current page (CurrNote) and works the page lists of the document
// (NoteFileList, the page files in the work area; CacheNoteList, each page
// rendered at 100 % in the cache area): a new page from paper or a picture,
// the moves between pages and the page list, the cache images drawn when
// first asked for, their rebuild after the page look changed, and the page
// records (ekNoteChange, ekZoom, ...) of slot 0. It shows a page through the
// page view (board/render/PageView.h). The board window holds one and
// forwards the handlers the tool bars and floating windows call by name
// (LoadNote, btnNextMouseUp, btnPrevMouseUp, btnPaperListClick, LoadImage).
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "shared/uTypes.h"

namespace veltra {

class TfrmCanvas;

class TPages {
 public:
  explicit TPages(TfrmCanvas& Board);
  TPages(const TPages&) = delete;
  TPages& operator=(const TPages&) = delete;

  // The current page, 1-based; 0 before the first page is made.
  [[nodiscard]] int CurrNote() const { return FCurrNote; }
  // Makes Value the current page and sets the page buttons for it.
  void SetCurrNote(int Value);
  // Shows the current page from its cache image, or, while the page has
  // none yet, paints it from its page file and objects; ResetTool makes the
  // pen the tool again.
  void LoadCurrNote(bool ResetTool = true);
  void MemBmpToCache(int iNote);
  // The cache image of page iNote (1-based): a page's image is drawn from
  // its page file and objects the first time something asks for it, so
  // every reader of cache images goes through here. Empty when the page is
  // not listed; the file may be missing when it could not be written.
  [[nodiscard]] std::filesystem::path CacheImageFile(int iNote);
  // Draws every cache image not made yet at once, on several threads (for
  // a reader that shows all pages).
  void MakeCacheImages();
  // A new page from paper Kind (1 plain, 2 blackboard, 3..6 the templates)
  // after the current one.
  void LoadNote(int Kind);
  void InsertNote(const std::u16string& FileName);
  void ChangeBackground(const std::u16string& Filename);
  void LoadImage();
  void btnNextMouseUp();
  // The page list: go to a page chosen among the thumbnails.
  void btnPaperListClick();
  void btnPrevMouseUp();
  // Rebuilds every cache image from the page files and the objects;
  // Progress, when given with ShowProgress, hears each page's number as it
  // is made and 0 at the end.
  void RebuildNoteCache(bool ShowProgress, const std::function<void(int)>& Progress = {});
  void RefreshPlainPages();
  // Appends a page record of the kind (ekNoteChange, ekZoom, ...) naming
  // the current page to the master list of slot 0.
  void AppendPageRecord(TEventKind Kind);
  // The current page's picture in the work area; empty when there is none.
  [[nodiscard]] std::filesystem::path CurrentPageFile() const;

 private:
  // The current page without a cache image yet, painted from its page
  // picture (decoded here) and objects; false when it has no page file.
  bool ShowUncachedPage();
  // The current page blank in the note colour with its objects and logo.
  void ShowBlankPage();

  TfrmCanvas& Board;
  int FCurrNote = 0;
};

}  // namespace veltra
