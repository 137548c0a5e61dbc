// The note list and note navigation: the current note, the list that
// follows the replay, jumps from the list and the previous and next
// buttons, and the thumbnail pass that fills the list.
//
// Item i of the list always stands for note i: a note whose picture is
// missing still gets its item, so that selecting, jumping and stepping by
// index never land on another note.
#include "player/uPlayerMain.h"
#include "player/uSidePane.h"

#include "platform/Dialogs.h"
#include "player/uDraw43.h"
#include "player/uDrawNoteList41.h"
#include "player/uDrawNoteList43.h"
#include "player/uLang.h"
#include "shared/uTrace.h"

#include <QComboBox>
#include <QHeaderView>
#include <QMetaObject>
#include <QPixmap>
#include <QTreeWidget>

#include <cstdlib>
#include <optional>
#include <system_error>
#include <type_traits>

namespace veltra::player {

namespace {

constexpr int kLargeView = 0, kMiddleView = 1, kReportView = 2;
constexpr int kColumnWidth = 100;
constexpr platform::TColor32 kFrameColor = 0xFF000000;


// The thumbnail size of an icon view of the list; empty for the report view.
QSize ThumbnailSize(int entry, int listWidth) {
  if (entry == kLargeView) {
    const int W = std::abs(player43::Round43(listWidth * 281.0 / 325.0) - 30);
    const int H = std::abs(player43::Round43(W * 210.0 / 281.0));
    return {W, H};
  }
  if (entry == kMiddleView) return {160, 120};
  return {};
}

// The picture shrunk or stretched to exactly W x H with a one-pixel frame;
// nothing when the picture cannot be read.
std::optional<QPixmap> MakeThumbnail(const std::filesystem::path& file, QSize size) {
  if (size.width() < 1 || size.height() < 1) return std::nullopt;
  platform::TBitmap32 picture;
  if (!picture.LoadFromFile(file)) return std::nullopt;
  const int W = size.width(), H = size.height();
  platform::TBitmap32 thumb(W, H);
  picture.StretchDrawTo(thumb, 0, 0, W, H);
  thumb.FillRectS(0, 0, W, 1, kFrameColor);
  thumb.FillRectS(0, H - 1, W, H, kFrameColor);
  thumb.FillRectS(0, 0, 1, H, kFrameColor);
  thumb.FillRectS(W - 1, 0, W, H, kFrameColor);
  return QPixmap::fromImage(thumb.Image());
}

// The cache folder's picture of an entry of CacheNoteList; nothing for a
// name that is no plain file name.
std::optional<std::filesystem::path> CachedPicture(std::size_t entry) {
  if (entry >= CacheNoteList.size() || CacheFolder.empty() || !player43::IsPlainName43(CacheNoteList[entry]))
    return std::nullopt;
  return std::filesystem::path(CacheFolder) / std::filesystem::path(CacheNoteList[entry]);
}

}  // namespace

// The running pass as the window holds it.
struct TfrmPlayerMain::TNoteListPass {
  std::unique_ptr<player43::TDrawNoteList> Thread;
  std::unique_ptr<player41::TDrawNoteList> Thread41;  // the pass of an older lesson
  bool Ended = false;
};

void TfrmPlayerMain::TNoteListPassDeleter::operator()(TNoteListPass* pass) const {
  std::default_delete<TNoteListPass>{}(pass);
}

// ---- the current note

void TfrmPlayerMain::SetCurrNote(int Value) {
  if (Value == FCurrNote) return;
  FCurrNote = Value;
  try {
    RepaintNoteViews();
    if (lvNotes->topLevelItemCount() > 0) SetNoteIndex();
  } catch (...) {
  }
}

void TfrmPlayerMain::SetNoteIndex() {
  QTreeWidgetItem* item = lvNotes->topLevelItem(FCurrNote);
  if (!item) return;
  lvNotes->setCurrentItem(item);
  lvNotes->scrollToItem(item);
}

void TfrmPlayerMain::FocusNotes() {
  // The current note's item stays in sight; its selection is SetNoteIndex's.
  if (QTreeWidgetItem* item = lvNotes->topLevelItem(FCurrNote)) lvNotes->scrollToItem(item);
}

std::u16string TfrmPlayerMain::GetNoteTime(int NoteNo) {
  if (ContentsVersion == 0) return {};
  const IReplayEngine* replay = Replay();
  return replay ? replay->NoteTime(NoteNo) : std::u16string{};
}

namespace {

// What the pass of an older lesson reads: the main writer's objects and
// their points, the notes, the logo.
template <typename Doc>
std::unique_ptr<player41::TNoteListSource41> CopyOlderNoteListSource(const Doc& doc,
                                                                     const TContentsHeaderOld& info,
                                                                     const std::filesystem::path& cacheFolder) {
  auto source = std::make_unique<player41::TNoteListSource41>();
  if constexpr (std::is_same_v<Doc, player41::TContents41181>) {
    for (const auto& o : doc.DrawObjLists[0]) {
      source->AddObject(*o, doc.CodePage);
      // As below: a file numbering its notes from 0 shows its objects on the
      // notes the replay puts them on (an unknown note on none).
      source->Objects.back().NoteIndex = doc.ListIndexOfNote(o->NoteIndex) + 1;
    }
    for (const auto& p : doc.PointsLists[0]) source->AddPoint(*p);
  } else {
    for (const auto& o : doc.DrawObjLists) {
      source->AddObject(o, doc.CodePage);
      // The pictures put the objects on the notes the replay puts them on
      // (an unknown note on none), whichever way the file counts them.
      const int note = doc.NoteOf(o.NoteIndex);
      source->Objects.back().NoteIndex = doc.IsNote(note) ? note + 1 : 0;
    }
    for (const auto& p : doc.PointsLists) source->AddPoint(p);
  }
  source->NoteFileList = doc.NoteFileList;
  source->WorkFolder = doc.WorkFolder;
  source->CacheFolder = cacheFolder;
  source->NoteWidth = info.NoteWidth;
  source->NoteHeight = info.NoteHeight;
  source->NoteColor = static_cast<TColor>(info.NoteBColor);
  source->LogoFile = info.LogoFile;
  source->LogoPos = info.LogoPos;
  source->LogoTrans = info.LogoTrans;
  return source;
}

}  // namespace

// ---- the thumbnail pass

bool TfrmPlayerMain::NoteListPassRunning() const {
  return FNoteListPass && !FNoteListPass->Ended;
}

bool TfrmPlayerMain::NotePicturesComplete() const {
  if (CacheNoteList.size() != NoteFileList.size()) return false;
  for (std::size_t i = 0; i < CacheNoteList.size(); ++i) {
    const auto file = CachedPicture(i);
    std::error_code ec;
    if (!file || !std::filesystem::is_regular_file(*file, ec)) return false;
  }
  return true;
}

void TfrmPlayerMain::StartNoteListThread() {
  if (NoteListThreadBusy) return;
  // A pass that has ended is let go of (its thread has returned).
  FNoteListPass.reset();
  ++FNoteListPassNo;
  lvNotes->clear();
  ApplyNotesListView();
  if (ContentsVersion == 0 || !Replay() || !Replay()->Loaded() || CacheFolder.empty()) return;
  // Pictures made for this contents already are shown again, not drawn
  // again. A list of pictures that are not all in the cache folder (one the
  // contents file brought along, or one of a pass that was stopped) is
  // drawn anew: a rebuild would end at the first missing picture.
  if (!CacheNoteList.empty() && NotePicturesComplete()) {
    RebuildNoteThumbnails43();
    FocusNotes();
    return;
  }
  CacheNoteList.clear();
  const std::uint64_t pass = FNoteListPassNo;
  auto post = [this](std::function<void()> call) {
    QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
  };
  auto onNote = [this, pass](const player43::TNotePicture& picture) {
    NotePictureReady(pass, picture.NoteIndex, picture.FileName);
  };
  auto onEnd = [this, pass](bool) { NoteListPassEnded(pass); };
  if (ContentsVersion == 1 || ContentsVersion == 2) {
    auto source = ContentsVersion == 1
                      ? CopyOlderNoteListSource(Contents41181, ContentsInfo, std::filesystem::path(CacheFolder))
                      : CopyOlderNoteListSource(Contents411710, ContentsInfo, std::filesystem::path(CacheFolder));
    auto thread41 = player41::TDrawNoteList::Start(std::move(source), NoteListThreadBusy, post, onNote, onEnd);
    if (thread41) FNoteListPass.reset(new TNoteListPass{nullptr, std::move(thread41), false});
    return;
  }
  if (ContentsVersion != 3) return;
  auto thread = player43::TDrawNoteList::Start(
      player43::CopyNoteListSource(Contents43, std::filesystem::path(CacheFolder)), NoteListThreadBusy,
      [this](std::function<void()> call) {
        QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
      },
      [this, pass](const player43::TNotePicture& picture) {
        NotePictureReady(pass, picture.NoteIndex, picture.FileName);
      },
      [this, pass](bool) { NoteListPassEnded(pass); });
  if (!thread) return;
  FNoteListPass.reset(new TNoteListPass{std::move(thread), nullptr, false});
}

void TfrmPlayerMain::StopNoteListThread() {
  // What the stopped pass has posted and not yet been taken is ignored.
  ++FNoteListPassNo;
  FNoteListPass.reset();
  // The items stand for the notes of the contents that is being let go of.
  if (lvNotes) lvNotes->clear();
}

void TfrmPlayerMain::NotePictureReady(std::uint64_t pass, int noteIndex, const std::u16string& fileName) {
  if (pass != FNoteListPassNo) return;
  // The pass hands its notes over in order, from the first.
  if (noteIndex != static_cast<int>(CacheNoteList.size())) return;
  CacheNoteList.push_back(fileName);
  try {
    ShowNewThumbnail43();
  } catch (const std::exception& e) {
    WriteTrace(u"ShowNewThumbnail43: " + platform::Utf8ToUtf16(e.what()));
  }
}

void TfrmPlayerMain::NoteListPassEnded(std::uint64_t pass) {
  if (pass != FNoteListPassNo || !FNoteListPass) return;
  FNoteListPass->Ended = true;
  // The thread has posted this as its last act; it is let go of at once.
  FNoteListPass->Thread.reset();
  FNoteListPass->Thread41.reset();
  try {
    SetNoteIndex();
  } catch (...) {
  }
}

// ---- the list's items

void TfrmPlayerMain::ApplyNotesListView() {
  const int entry = cbNotesListView->currentIndex();
  const bool icons = entry != kReportView;
  // The window's own keys have been taken by its application-wide filter
  // before the list's filter sees them.
  SetThumbnailView(lvNotes, icons);
  if (!icons) {
    // The columns are at least as wide as they were designed, wider for
    // captions and times that need it.
    lvNotes->header()->setMinimumSectionSize(kColumnWidth);
  }
  lvNotes->setHorizontalScrollBarPolicy(entry == kMiddleView   ? Qt::ScrollBarAlwaysOn
                                        : entry == kReportView ? Qt::ScrollBarAsNeeded
                                                               : Qt::ScrollBarAlwaysOff);
  lvNotes->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

namespace {

QString NoteCaption(const std::u16string& time, int k, int n) {
  return QStringLiteral("%1 %2 / %3").arg(QString::fromStdU16String(time)).arg(k).arg(n);
}

}  // namespace

void TfrmPlayerMain::ShowNewThumbnail43() {
  const int entry = cbNotesListView->currentIndex();
  if (entry == kLargeView || entry == kMiddleView) {
    const QSize size = ThumbnailSize(entry, lvNotes->width());
    AddThumbnailItem43(size.width(), size.height());
  } else if (entry == kReportView) {
    // One row per note, whether its picture is made yet or not.
    const int n = static_cast<int>(NoteFileList.size());
    if (lvNotes->topLevelItemCount() == n) return;
    lvNotes->clear();
    for (int k = 1; k <= n; ++k) {
      auto* row = new QTreeWidgetItem(lvNotes);
      row->setText(0, QString::fromStdU16String(GetNoteTime(k)));
      row->setText(1, QStringLiteral("%1 / %2").arg(k).arg(n));
    }
  }
}

void TfrmPlayerMain::AddThumbnailItem43(int W, int H) {
  lvNotes->setIconSize(QSize(W, H));
  if (CacheNoteList.empty()) return;
  const int k = static_cast<int>(CacheNoteList.size());
  auto* item = new QTreeWidgetItem(lvNotes);
  item->setText(0, NoteCaption(GetNoteTime(k), k, static_cast<int>(NoteFileList.size())));
  if (const auto file = CachedPicture(CacheNoteList.size() - 1))
    if (const auto thumb = MakeThumbnail(*file, QSize(W, H))) item->setIcon(0, QIcon(*thumb));
}

void TfrmPlayerMain::AddAllThumbnailItems43(int W, int H) {
  lvNotes->setIconSize(QSize(W, H));
  // Captions count all notes of the lesson, also while a pass has made only
  // some of the pictures.
  const int n = static_cast<int>(NoteFileList.size());
  for (int j = 0; j < static_cast<int>(CacheNoteList.size()); ++j) {
    const auto file = CachedPicture(static_cast<std::size_t>(j));
    const auto thumb = file ? MakeThumbnail(*file, QSize(W, H)) : std::nullopt;
    // The list ends at a picture that is gone: the items after it would
    // stand for other notes.
    if (!thumb) break;
    auto* item = new QTreeWidgetItem(lvNotes);
    item->setText(0, NoteCaption(GetNoteTime(j + 1), j + 1, n));
    item->setIcon(0, QIcon(*thumb));
  }
}

void TfrmPlayerMain::RebuildNoteThumbnails43() {
  lvNotes->clear();
  lvNotes->setUpdatesEnabled(false);
  struct TUpdated {
    QTreeWidget* list;
    ~TUpdated() { list->setUpdatesEnabled(true); }
  } updated{lvNotes};
  ApplyNotesListView();
  const int entry = cbNotesListView->currentIndex();
  if (entry == kLargeView || entry == kMiddleView) {
    const QSize size = ThumbnailSize(entry, lvNotes->width());
    AddAllThumbnailItems43(size.width(), size.height());
  } else if (entry == kReportView) {
    ShowNewThumbnail43();
  }
  // The rebuilt list marks the current note again.
  SetNoteIndex();
}

// ---- the user's side

void TfrmPlayerMain::InstallNotesListProc() {
  if (FNotesKeyFilter) return;
  FNotesKeyFilter = IgnoreListKeys(lvNotes);
  ApplyNotesListView();
}

void TfrmPlayerMain::lvNotesDblClick() {
  const QList<QTreeWidgetItem*> selected = lvNotes->selectedItems();
  if (selected.isEmpty()) return;
  const int i = lvNotes->indexOfTopLevelItem(selected.front());
  if (i < 0) return;
  IMediaControl* m = Media();
  const int state = m ? m->PlayState() : 0;
  const bool paused = state == player43::kMediaPaused, playing = state == player43::kMediaPlaying;
  if (!selected.front()->text(0).startsWith(QStringLiteral("--:--"))) {
    IReplayEngine* replay = Replay();
    if (ContentsVersion == 0 || !replay || !replay->Loaded()) return;
    ClearCacheFolder2();
    NoteReloadPending = true;
    double t = replay->NoteMediaPos(i);
    if (t == -1) t = 0;
    if (m && (state == player43::kMediaStopped || paused || playing)) {
      WasIdle = !playing;
      m->Pause();
      JumpContents(t, true);
      // The time label shows the note's time also while the media stands.
      ShowJumpPosition(t);
    }
  } else if (paused || playing) {
    platform::MessageBox(this, Lang(u"Messages", 107), u"VeltraPlayer",
                         platform::MB_TOPMOST | platform::MB_ICONINFORMATION);
  } else if (WasIdle) {
    // A note shown only before the recording: its finished picture, the
    // media stays where it is.
    if (const auto file = CachedPicture(static_cast<std::size_t>(i)); file && LoadNoteBmp(*file))
      RepaintNoteViews();
  }
}

void TfrmPlayerMain::btnPrevClick() {
  if (FCurrNote <= 0) return;
  QTreeWidgetItem* item = lvNotes->topLevelItem(FCurrNote - 1);
  if (!item) return;
  lvNotes->setCurrentItem(item);
  lvNotesDblClick();
}

void TfrmPlayerMain::btnNextClick() {
  QTreeWidgetItem* item = lvNotes->topLevelItem(FCurrNote + 1);
  if (!item) return;
  lvNotes->setCurrentItem(item);
  lvNotesDblClick();
}

void TfrmPlayerMain::cbNotesListViewChange() {
  // While a pass runs, the notes made so far are shown in the new view and
  // the pass goes on adding to it; afterwards the saved pictures are shown
  // again without being drawn again.
  if (NoteListPassRunning()) {
    RebuildNoteThumbnails43();
    return;
  }
  StartNoteListThread();
}

}  // namespace veltra::player
