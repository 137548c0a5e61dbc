// Bookmarks and the last viewing position: the bookmark page of the side
// pane (adding at the current position, the three views, jumping by a
// double click, the edit dialog), loading them from the lesson that opens,
// the offer to go on where the user stopped, and storing both back into the
// lesson's archive when it is closed.
//
// A bookmark keeps a picture of its note as it stood at the bookmark's
// position, taken when the bookmark is added (and, for a bookmark stored
// without one, when the user first goes to it), stored with the bookmarks
// and shown as its thumbnail.
//
// The archive is never written in place: the new archive is written beside
// it and renamed over it, and only into the very file that was opened (a
// file replaced at that path meanwhile is left alone). A lesson whose file
// cannot take them (read-only, web-launched, replaced, a failed write)
// keeps its bookmarks and position for the rest of the session, offered
// again when it is reopened, and the user is told once.
#include <sys/stat.h>
#include <unistd.h>

#include <QComboBox>
#include <QTreeWidget>
#include <map>
#include <set>

#include "platform/ArchiveUpdate.h"
#include "platform/CodePage.h"
#include "platform/Dialogs.h"
#include "platform/MediaPlayer.h"
#include "player/uBookmarkStorage.h"
#include "player/uLang.h"
#include "player/uModifyBookmark.h"
#include "player/uPlayerMain.h"
#include "player/uSidePane.h"
#include "shared/uTrace.h"

namespace veltra::player {

namespace {

constexpr int kLargeView = 0, kSmallView = 1, kReportView = 2;
// Items of the bookmark list carry the index of their bookmark.
constexpr int kBookmarkRole = Qt::UserRole + 1;
constexpr int kNotStoredMessage = 112;
constexpr int kWriteFailedMessage = 113;
constexpr int kResumeMessage = 102;
constexpr int kMediaOpen = static_cast<int>(platform::TOpenState::osMediaOpen);

bool SameBookmarks(const std::vector<TBookmark>& a, const std::vector<TBookmark>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const TBookmark& x, const TBookmark& y) {
    return x.Name == y.Name && x.MediaPos == y.MediaPos && x.MediaPosStr == y.MediaPosStr &&
           x.NoteName == y.NoteName;
  });
}

// Pictures are never changed, only given: the same picture is the same
// object.
bool SamePictures(const std::vector<TBookmark>& a, const std::vector<TBookmark>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const TBookmark& x, const TBookmark& y) { return x.Picture == y.Picture; });
}

// The note as it stands at the clock's position, rebuilt there as a jump
// rebuilds it: what the replay has not yet caught up with is drawn, nothing
// due later is. Null without a lesson.
std::shared_ptr<const TBookmarkPicture> TakeNotePicture(TfrmPlayerMain& window) {
  IReplayEngine* replay = window.Replay();
  if (!replay || !replay->Loaded()) return nullptr;
  bool stepping = false;
  for (int writer = 0; writer < player43::kTrackCount; ++writer)
    stepping = stepping || replay->StepBusy(writer);
  // A step under way is left to finish; the note is taken as it is.
  if (!stepping) {
    replay->JumpContents();
    window.ShowViewChanges();
  }
  return BookmarkPictureOf(replay->NoteBmp().Image());
}

std::vector<TBookmark> CurrentBookmarks() {
  std::vector<TBookmark> out;
  out.reserve(BookmarkList.size());
  for (const auto& b : BookmarkList)
    if (b) out.push_back(*b);
  return out;
}

// A file the user keeps read-only (no write permission bit, or none for
// this user), in a folder where no new file can be made.
bool IsWritableFile(const std::filesystem::path& file) {
  struct stat st {};
  if (stat(file.c_str(), &st) != 0 || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return false;
  if (access(file.c_str(), W_OK) != 0) return false;
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
  return access(folder.c_str(), W_OK | X_OK) == 0;
}

QString Q(const std::u16string& s) {
  return QString::fromStdU16String(s);
}

}  // namespace

// What the window keeps of the bookmarks beyond BookmarkList.
struct TfrmPlayerMain::TBookmarkState {
  // The lesson file being open, followed through a link, and which file it
  // was when it was opened.
  std::filesystem::path Archive;
  std::optional<platform::TFileIdentity> Identity;
  // What the lesson's file holds: a close with nothing changed writes
  // nothing.
  std::vector<TBookmark> Stored;
  double StoredViewTime = 0;
  // The position offered when the media has opened.
  double OfferViewTime = 0;
  // Bookmarks and positions of lessons whose file could not take them, by
  // lesson, for the rest of the session.
  struct TKept {
    std::vector<TBookmark> Bookmarks;
    double ViewTime = 0;
  };
  std::map<std::u16string, TKept> Kept;
  // Lessons whose user has been told that their bookmarks are not stored.
  std::set<std::u16string> Told;

  // The lesson as the session knows it.
  [[nodiscard]] std::u16string Key() const {
    if (OpenMode == 2) return u"web:" + DescriptorFileName;
    return Archive.u16string();
  }
};

void TfrmPlayerMain::TBookmarkStateDeleter::operator()(TBookmarkState* state) const {
  std::default_delete<TBookmarkState>{}(state);
}

TfrmPlayerMain::TBookmarkState& TfrmPlayerMain::Bookmarks() {
  if (!FBookmarkState) FBookmarkState.reset(new TBookmarkState);
  return *FBookmarkState;
}

void TfrmPlayerMain::RememberContentsArchive(const std::u16string& FileName) {
  TBookmarkState& s = Bookmarks();
  std::error_code ec;
  std::filesystem::path file = std::filesystem::weakly_canonical(std::filesystem::path(FileName), ec);
  if (ec) file = std::filesystem::absolute(std::filesystem::path(FileName), ec).lexically_normal();
  s.Archive = file;
  s.Identity = platform::IdentifyFile(file);
}

// ---- loading and storing

void TfrmPlayerMain::LoadBookmark() {
  TBookmarkState& s = Bookmarks();
  FViewTimeResumed = false;
  s.Stored.clear();
  s.StoredViewTime = 0;
  s.OfferViewTime = 0;
  switch (OpenMode) {
    case 1:
      s.Stored =
          ReadBookmarkFile(std::filesystem::path(WorkFolder) / kBookmarkFileName, platform::ActiveCodePage());
      AttachBookmarkPictureFile(s.Stored, std::filesystem::path(WorkFolder) / kBookmarkPictureFileName);
      s.StoredViewTime = ReadViewTimeFile(std::filesystem::path(WorkFolder) / kViewTimeFileName);
      break;
    case 2:
      s.Stored = ReadWebBookmarks(std::filesystem::path(DescriptorFileName));
      s.StoredViewTime = ReadWebViewTime(std::filesystem::path(DescriptorFileName));
      break;
    default:
      return;
  }
  std::vector<TBookmark> shown = s.Stored;
  s.OfferViewTime = s.StoredViewTime;
  if (const auto kept = s.Kept.find(s.Key()); kept != s.Kept.end()) {
    shown = kept->second.Bookmarks;
    s.OfferViewTime = kept->second.ViewTime;
  }
  for (const TBookmark& b : shown) BookmarkList.push_back(std::make_unique<TBookmark>(b));
}

bool TfrmPlayerMain::CanStoreBookmarks() const {
  if (OpenMode != 1 || ContentsFile.empty() || !FBookmarkState || !FBookmarkState->Identity) return false;
  const TBookmarkState& s = *FBookmarkState;
  return platform::IdentifyFile(s.Archive) == s.Identity && IsWritableFile(s.Archive);
}

void TfrmPlayerMain::TellBookmarksNotStored(int MessageKey) {
  TBookmarkState& s = Bookmarks();
  if (!s.Told.insert(s.Key()).second) return;
  const std::u16string name = OpenMode == 1 ? s.Archive.filename().u16string() : std::u16string();
  platform::MessageBox(this, FormatWithText(Lang(u"Messages", MessageKey), name), u"VeltraPlayer",
                       platform::MB_TOPMOST | platform::MB_ICONINFORMATION);
}

void TfrmPlayerMain::SaveBookmark() {
  if (ContentsFile.empty() || (OpenMode != 1 && OpenMode != 2)) return;
  TBookmarkState& s = Bookmarks();
  const std::vector<TBookmark> current = CurrentBookmarks();
  // Before its media has opened the lesson has not been watched: the
  // position it had stays.
  IMediaControl* m = Media();
  const double view = m && m->OpenState() == kMediaOpen ? ViewingPosition() : s.OfferViewTime;
  const bool bookmarksChanged = !SameBookmarks(current, s.Stored);
  // A picture taken of a bookmark stored without one is stored too, but
  // not worth a word when it cannot be.
  const bool picturesChanged = !SamePictures(current, s.Stored);
  const bool viewChanged = UsePlayPos && view != s.StoredViewTime;
  const std::u16string key = s.Key();
  if (!bookmarksChanged && !picturesChanged && !viewChanged) {
    s.Kept.erase(key);
    return;
  }
  const auto keep = [&] { s.Kept[key] = {current, UsePlayPos ? view : s.StoredViewTime}; };
  if (!CanStoreBookmarks()) {
    keep();
    if (bookmarksChanged) TellBookmarksNotStored(kNotStoredMessage);
    return;
  }
  std::vector<platform::TZipNewMember> members;
  members.push_back(
      {kBookmarkFileName, BookmarkFileBytes(current, NoteFileList, platform::ActiveCodePage())});
  // Always beside the records, so that no pictures of earlier bookmarks are
  // left to be matched with these.
  members.push_back({kBookmarkPictureFileName, BookmarkPictureBytes(current)});
  if (UsePlayPos) {
    const std::string text = ViewTimeText(view);
    members.push_back({kViewTimeFileName, std::vector<std::uint8_t>(text.begin(), text.end())});
  }
  platform::TArchiveUpdateOptions options;
  options.Expected = s.Identity;
  const platform::TZipResult written = platform::ReplaceArchiveMembers(s.Archive, members, options);
  if (!written.Ok()) {
    WriteTrace(u"SaveBookmark: " + platform::Utf8ToUtf16(written.Error));
    keep();
    if (bookmarksChanged) TellBookmarksNotStored(kWriteFailedMessage);
    return;
  }
  s.Stored = current;
  if (UsePlayPos) s.StoredViewTime = view;
  s.Identity = platform::IdentifyFile(s.Archive);
  s.Kept.erase(key);
}

void TfrmPlayerMain::ShowViewTime() {
  IMediaControl* m = Media();
  double P = Bookmarks().OfferViewTime;
  // Without an offer the media plays as it becomes ready.
  if (!m || !UsePlayPos || P <= 0) return;
  // A position outside the play ranges goes on where the next one starts.
  if (HasPlayRanges()) P = BarToMediaPos(MediaPosToBar(P));
  const std::u16string T = MediaTimeToStr(P);
  if (T == u"0:00:00") return;
  m->Pause();
  if (platform::MessageBox(this, FormatWithText(Lang(u"Messages", kResumeMessage), T), u"VeltraPlayer",
                           platform::MB_YESNO | platform::MB_ICONQUESTION | platform::MB_TOPMOST) ==
      platform::IDYES) {
    JumpContents(P, false);
    ShowJumpPosition(P);
    FViewTimeResumed = true;
  }
  m->Play();
}

// ---- the bookmark page

void TfrmPlayerMain::FillBookmarkList() {
  const int entry = cbBookmarkView->currentIndex();
  if (entry < kLargeView || entry > kReportView) return;
  const bool icons = entry != kReportView;
  SetThumbnailView(lvBookmark, icons);
  // The small pictures lie side by side and scroll sideways; so do the
  // report's columns when a name is longer than the list is wide.
  lvBookmark->setHorizontalScrollBarPolicy(entry == kSmallView    ? Qt::ScrollBarAlwaysOn
                                           : entry == kReportView ? Qt::ScrollBarAsNeeded
                                                                  : Qt::ScrollBarAlwaysOff);
  lvBookmark->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  if (icons) {
    const QSize size = PaneThumbnailSize(entry, lvBookmark->width());
    FillBookmarkItems(size.width(), size.height());
    return;
  }
  lvBookmark->clear();
  lvBookmark->setIconSize(QSize());
  for (std::size_t i = 0; i < BookmarkList.size(); ++i) {
    const TBookmark& b = *BookmarkList[i];
    auto* item = new QTreeWidgetItem(lvBookmark);
    item->setData(0, kBookmarkRole, static_cast<qulonglong>(i));
    item->setText(0, Q(b.Name));
    item->setText(1, Q(b.MediaPosStr));
    item->setText(2, Q(NoteNumberText(b.NoteName, NoteFileList)));
  }
}

namespace {

// The thumbnail of a bookmark: its own picture; for a bookmark stored
// without one, its note's clean picture (what the note drew later, which
// the note list's finished picture shows, may not have been there yet).
std::optional<QPixmap> BookmarkThumbnail(const TBookmark& b, QSize size) {
  if (b.Picture) return MakePaneThumbnail(b.Picture->Image, size);
  if (!player43::IsPlainName43(b.NoteName) || WorkFolder.empty()) return std::nullopt;
  return MakePaneThumbnail(std::filesystem::path(WorkFolder) / b.NoteName, size);
}

void AddThumbnailItem(QTreeWidget* list, std::size_t index, QSize size) {
  const TBookmark& b = *BookmarkList[index];
  auto* item = new QTreeWidgetItem(list);
  item->setData(0, kBookmarkRole, static_cast<qulonglong>(index));
  item->setText(0, QStringLiteral("[%1] - %2 %3")
                       .arg(Q(b.Name), Q(b.MediaPosStr), Q(NoteNumberText(b.NoteName, NoteFileList))));
  // A note whose picture is gone still has its bookmark.
  if (const auto thumb = BookmarkThumbnail(b, size)) item->setIcon(0, QIcon(*thumb));
}

}  // namespace

void TfrmPlayerMain::FillBookmarkItems(int W, int H) {
  lvBookmark->clear();
  lvBookmark->setIconSize(QSize(W, H));
  for (std::size_t i = 0; i < BookmarkList.size(); ++i) AddThumbnailItem(lvBookmark, i, QSize(W, H));
}

void TfrmPlayerMain::AddBookmarkItem(int W, int H) {
  lvBookmark->setIconSize(QSize(W, H));
  if (!BookmarkList.empty()) AddThumbnailItem(lvBookmark, BookmarkList.size() - 1, QSize(W, H));
}

void TfrmPlayerMain::lblBookmarkAddClick() {
  if (ContentsFile.empty()) return;
  IMediaControl* m = Media();
  if (!m) return;
  auto b = std::make_unique<TBookmark>();
  b->Name = u"Bookmark" + QString::number(BookmarkList.size() + 1).toStdU16String();
  b->MediaPos = m->Position();
  b->MediaPosStr = m->PositionString().toStdU16String();
  if (FCurrNote >= 0 && FCurrNote < static_cast<int>(NoteFileList.size()))
    b->NoteName = NoteFileList[FCurrNote];
  b->Picture = TakeNotePicture(*this);
  BookmarkList.push_back(std::move(b));
  const int entry = cbBookmarkView->currentIndex();
  if (entry == kReportView) {
    const std::size_t i = BookmarkList.size() - 1;
    const TBookmark& added = *BookmarkList[i];
    auto* item = new QTreeWidgetItem(lvBookmark);
    item->setData(0, kBookmarkRole, static_cast<qulonglong>(i));
    item->setText(0, Q(added.Name));
    item->setText(1, Q(added.MediaPosStr));
    item->setText(2, Q(NoteNumberText(added.NoteName, NoteFileList)));
  } else if (entry == kLargeView || entry == kSmallView) {
    const QSize size = PaneThumbnailSize(entry, lvBookmark->width());
    AddBookmarkItem(size.width(), size.height());
  }
  if (!CanStoreBookmarks()) TellBookmarksNotStored(kNotStoredMessage);
}

void TfrmPlayerMain::lvBookmarkDblClick() {
  QTreeWidgetItem* item = lvBookmark->currentItem();
  if (!item || !item->isSelected()) return;
  bool ok = false;
  const qulonglong i = item->data(0, kBookmarkRole).toULongLong(&ok);
  if (!ok || i >= BookmarkList.size()) return;
  IMediaControl* m = Media();
  if (!m) return;
  const int state = m->PlayState();
  if (state != player43::kMediaStopped && state != player43::kMediaPaused && state != player43::kMediaPlaying)
    return;
  const double pos = BookmarkList[i]->MediaPos;
  WasIdle = state != player43::kMediaPlaying;
  m->Pause();
  JumpContents(pos, false);
  ShowJumpPosition(pos);
  // A bookmark stored without a picture gets the note as the jump has just
  // rebuilt it at the bookmark's position.
  TBookmark& b = *BookmarkList[i];
  IReplayEngine* replay = Replay();
  if (b.Picture || !replay || !replay->Loaded() || m->Position() != pos) return;
  b.Picture = BookmarkPictureOf(replay->NoteBmp().Image());
  const int entry = cbBookmarkView->currentIndex();
  if (!b.Picture || (entry != kLargeView && entry != kSmallView)) return;
  for (int row = 0; row < lvBookmark->topLevelItemCount(); ++row) {
    QTreeWidgetItem* shown = lvBookmark->topLevelItem(row);
    if (shown->data(0, kBookmarkRole).toULongLong() != i) continue;
    if (const auto thumb = MakePaneThumbnail(b.Picture->Image, lvBookmark->iconSize()))
      shown->setIcon(0, QIcon(*thumb));
  }
}

void TfrmPlayerMain::lblBookmarkEditClick() {
  TfrmModifyBookmark dlg(this);
  for (const auto& b : BookmarkList) dlg.AddItem(*b, NoteNumberText(b->NoteName, NoteFileList));
  if (QTreeWidgetItem* first = dlg.lvBookmark->topLevelItem(0)) dlg.lvBookmark->setCurrentItem(first);
  if (platform::ExecDialog(dlg) != platform::IDOK) return;
  std::vector<std::unique_ptr<TBookmark>> edited;
  for (int i = 0; i < dlg.lvBookmark->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = dlg.lvBookmark->topLevelItem(i);
    const TBookmark* copy = dlg.CopyOf(item);
    if (!copy) continue;
    auto b = std::make_unique<TBookmark>(*copy);
    b->Name = item->text(0).left(static_cast<qsizetype>(TVLTBookmark::kTextLen)).toStdU16String();
    edited.push_back(std::move(b));
  }
  const std::vector<TBookmark> before = CurrentBookmarks();
  ClearBookmarkList();
  BookmarkList = std::move(edited);
  FillBookmarkList();
  if (!SameBookmarks(before, CurrentBookmarks()) && !ContentsFile.empty() && !CanStoreBookmarks())
    TellBookmarksNotStored(kNotStoredMessage);
}

void TfrmPlayerMain::cbBookmarkViewChange() {
  FillBookmarkList();
}

}  // namespace veltra::player
