// The page cache: every page rendered at 100 % (background, objects and
// logo) as an image in the cache folder, what page moves, the page list,
// export and printing show. An opened document's pages get their images
// when something first asks for them (CacheImageFile), not at the open.
// Also the rebuilding of the cache and of the plain pages after the page
// look changed.
#include "board/pages/PageCache.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>
#include <unordered_set>
#include <vector>

#include "board/canvas/PageNames.h"
#include "board/canvas/PageRender.h"
#include "board/pages/Pages.h"
#include "board/render/PageView.h"
#include "board/uCanvas.h"
#include "platform/Bitmap32.h"
#include "shared/uTrace.h"

namespace veltra {

using platform::TBitmap32;

void DrawCacheImages(const TPaintSource& source, std::span<const TCacheImageJob> jobs, int boardWidth,
                     int boardHeight, platform::TColor32 noteColor, const TInfo& info) {
  if (jobs.empty()) return;
  const TPageObjects objects(source);
  const std::size_t threads =
      std::min<std::size_t>(jobs.size(), std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
  std::vector<std::unique_ptr<TObjectPainter>> painters;
  for (std::size_t t = 0; t < threads; ++t) painters.push_back(std::make_unique<TObjectPainter>());
  // Each thread takes the next page not yet taken; the painters and the
  // files are each thread's own, the document and its index only read.
  std::atomic<std::size_t> next{0};
  auto work = [&](TObjectPainter& painter) {
    for (std::size_t k = next++; k < jobs.size(); k = next++)
      (void)DrawCacheImage(source, objects, painter, jobs[k].Page, jobs[k].File, boardWidth, boardHeight,
                           noteColor, info);
  };
  {
    std::vector<std::jthread> helpers;
    for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(work, std::ref(*painters[t]));
    work(*painters[0]);
  }
}

void TPages::MemBmpToCache(int iNote) {
  TPageView& view = Board.PageView();
  if (iNote <= 0 || !view.MemBMP) return;
  view.FinishPendingTiles();
  if (view.BGScale() != 1.0) Board.ZoomBackTo100();
  const auto index = static_cast<std::size_t>(iNote);
  if (CacheNoteList.size() < index) {
    const std::u16string name = FreeImageName(u"");
    if (!view.MemBMP->SaveToFile(std::filesystem::path(CacheArea) / std::filesystem::path(name))) {
      WriteTrace(u"MemBmpToCache: cannot write the cache image " + name);
      return;
    }
    CacheNoteList.push_back(name);
    return;
  }
  const std::u16string& name = CacheNoteList[index - 1];
  if (!IsPlainFileName(name) ||
      !view.MemBMP->SaveToFile(std::filesystem::path(CacheArea) / std::filesystem::path(name)))
    WriteTrace(u"MemBmpToCache: cannot write the cache image " + name);
}

std::filesystem::path TPages::CacheImageFile(int iNote) {
  TPageView& view = Board.PageView();
  if (iNote < 1 || static_cast<std::size_t>(iNote) > CacheNoteList.size()) return {};
  const std::u16string& name = CacheNoteList[static_cast<std::size_t>(iNote) - 1];
  if (!IsPlainFileName(name)) return {};
  const std::filesystem::path file = std::filesystem::path(CacheArea) / std::filesystem::path(name);
  std::error_code ec;
  if (std::filesystem::exists(file, ec) || static_cast<std::size_t>(iNote) > NoteFileList.size()) return file;
  // Not asked for since the open: the page as its file and records give it,
  // which is what the image would have held had it been drawn then.
  const TPaintSource source = BoardPaintSource();
  const TPageObjects objects(source, iNote - 1);
  (void)DrawCacheImage(source, objects, view.ObjectPainter(), iNote - 1, file, Board.width(), Board.height(),
                       platform::ColorRefToARGB(NoteColorAt(AppInfo.NoteColor), 255), AppInfo);
  return file;
}

void TPages::MakeCacheImages() {
  // The pages without an image yet, each image once.
  std::vector<TCacheImageJob> jobs;
  std::unordered_set<std::u16string> named;
  const std::size_t pages = std::min(CacheNoteList.size(), NoteFileList.size());
  for (std::size_t i = 0; i < pages; ++i) {
    const std::u16string& name = CacheNoteList[i];
    if (!IsPlainFileName(name) || !named.insert(name).second) continue;
    std::filesystem::path file = std::filesystem::path(CacheArea) / std::filesystem::path(name);
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) jobs.push_back({static_cast<int>(i), std::move(file)});
  }
  DrawCacheImages(BoardPaintSource(), jobs, Board.width(), Board.height(),
                  platform::ColorRefToARGB(NoteColorAt(AppInfo.NoteColor), 255), AppInfo);
}

void TPages::RebuildNoteCache(bool ShowProgress, const std::function<void(int)>& Progress) {
  TPageView& view = Board.PageView();
  auto report = [&](int position) {
    if (ShowProgress && Progress) Progress(position);
  };
  // A fresh cache folder; the pages are then made one at a time, so that a
  // long document never holds all its pages in memory at once.
  CacheNoteList.clear();
  const std::u16string folder = TempPath + u"$tmp_CacheNote";
  std::error_code ec;
  if (std::filesystem::exists(std::filesystem::path(folder), ec)) DeleteFolder(folder);
  if (!std::filesystem::create_directories(std::filesystem::path(folder), ec) &&
      !std::filesystem::is_directory(std::filesystem::path(folder), ec))
    throw std::runtime_error("Cannot Create Cache Area!");
  CacheArea = folder + u"/";

  // The objects of every page are looked up once for the whole document.
  const TPageObjects objects(BoardPaintSource());
  std::unordered_set<std::u16string> drawn;
  for (std::size_t i = 0; i < NoteFileList.size(); ++i) {
    const std::u16string& entry = NoteFileList[i];
    const int page = static_cast<int>(i) + 1;
    report(page);
    // A name listed twice has one page file and one cache image.
    if (IsPlainFileName(entry) && !drawn.insert(entry).second) {
      CacheNoteList.push_back(entry);
      continue;
    }
    TBitmap32 bmp;
    if (!IsPlainFileName(entry) ||
        !bmp.LoadFromFile(std::filesystem::path(WorkArea) / std::filesystem::path(entry))) {
      // A page whose file is gone still gets an image, in the note colour.
      WriteTrace(u"RebuildNoteCache: cannot read the page file " + entry);
      bmp.SetSize(std::max(1, Board.width()), std::max(1, Board.height()));
      bmp.Clear(platform::ColorRefToARGB(NoteColorAt(AppInfo.NoteColor), 255));
    }
    view.ObjectPainter().DrawObjects(objects, bmp, static_cast<int>(i));
    ::veltra::DrawLogo(bmp, AppInfo);
    const std::u16string name = IsPlainFileName(entry) ? entry : FreeImageName(u"");
    if (!bmp.SaveToFile(std::filesystem::path(CacheArea) / std::filesystem::path(name)))
      WriteTrace(u"RebuildNoteCache: cannot write the cache image " + name);
    CacheNoteList.push_back(name);
  }
  report(0);
}

void TPages::RefreshPlainPages() {
  // Every plain page, visited or not; pictures put on a page renamed it, so
  // they never come here.
  for (const std::u16string& entry : NoteFileList) {
    if (entry.empty() || entry[0] != u'w' || !IsPlainFileName(entry)) continue;
    const std::filesystem::path file = std::filesystem::path(WorkArea) / std::filesystem::path(entry);
    TBitmap32 bmp;
    if (!bmp.LoadFromFile(file)) {
      WriteTrace(u"RefreshPlainPages: cannot read the page file " + entry);
      continue;
    }
    bmp.Clear(platform::ColorRefToARGB(NoteColorAt(AppInfo.NoteColor), 255));
    ::veltra::DrawBGImage(bmp, AppInfo);
    if (!bmp.SaveToFile(file)) WriteTrace(u"RefreshPlainPages: cannot write the page file " + entry);
  }
}

}  // namespace veltra
