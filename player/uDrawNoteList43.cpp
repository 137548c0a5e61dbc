#include "player/uDrawNoteList43.h"

#include <algorithm>
#include <system_error>

#include "player/uDraw43.h"
#include "shared/uTrace.h"
#include "shared/uTypes.h"

namespace fs = std::filesystem;
using veltra::platform::TBitmap32;

namespace veltra::player43 {

namespace {

// True when the note file is the master's note ("<NoteName>.jpg").
bool OnNote(const TEventMaster& M, const std::u16string& noteFile) {
  constexpr std::u16string_view kExt = u".jpg";
  return noteFile.size() == M.NoteName.size() + kExt.size() && noteFile.starts_with(M.NoteName) &&
         noteFile.ends_with(kExt);
}

template <typename T>
void CopyList(const std::vector<std::unique_ptr<T>>& from, std::vector<std::unique_ptr<T>>& to) {
  to.reserve(from.size());
  for (const auto& item : from) to.push_back(std::make_unique<T>(*item));
}

std::u16string Num(int v) {
  const std::string s = std::to_string(v);
  return std::u16string(s.begin(), s.end());
}

// Writes through a file beside the target and a rename, so that whoever
// reads the picture never sees half of it.
template <typename Write>
bool WriteReplacing(const fs::path& target, Write write) {
  fs::path part = target;
  part += u".part";
  std::error_code ec;
  if (!write(part)) {
    fs::remove(part, ec);
    return false;
  }
  fs::rename(part, target, ec);
  if (ec) {
    fs::remove(part, ec);
    return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<TNoteListSource> CopyNoteListSource(const TContents43& doc, const fs::path& cacheFolder) {
  auto source = std::make_unique<TNoteListSource>();
  TContents43& d = source->Doc;
  d.WorkFolder = doc.WorkFolder;
  d.NoteWidth = doc.NoteWidth;
  d.NoteHeight = doc.NoteHeight;
  d.NoteColor = doc.NoteColor;
  d.CodePage = doc.CodePage;
  for (int t = 0; t < kTrackCount; ++t) {
    // Only objects are drawn; the other masters are not needed.
    for (const auto& M : doc.MasterLists[t])
      if (IsObjectKind(M->Kind)) d.MasterLists[t].push_back(std::make_unique<TEventMaster>(*M));
    CopyList(doc.DetailLists[t], d.DetailLists[t]);
    CopyList(doc.FreePenLists[t], d.FreePenLists[t]);
    CopyList(doc.ErasePointsLists[t], d.ErasePointsLists[t]);
    CopyList(doc.DetailSubLists[t], d.DetailSubLists[t]);
  }
  d.StrDataList = doc.StrDataList;
  d.NoteFileList = doc.NoteFileList;
  d.Loaded = doc.Loaded;
  source->CacheFolder = cacheFolder;
  return source;
}

std::u16string NotePictureName43(const std::vector<std::u16string>& noteFiles, int noteIndex) {
  if (noteIndex < 0 || static_cast<std::size_t>(noteIndex) >= noteFiles.size()) return {};
  const std::u16string& file = noteFiles[static_cast<std::size_t>(noteIndex)];
  if (IsPlainName43(file)) return file;
  // A name that would reach outside the cache folder is never used as a
  // path; the note still gets a picture, under a name no note has.
  std::u16string name = u"$note" + Num(noteIndex + 1);
  while (std::find(noteFiles.begin(), noteFiles.end(), name + u".jpg") != noteFiles.end()) name += u"_";
  return name + u".jpg";
}

bool DrawNoteObject43(const TContents43& doc, const TEventMaster& M, TBitmap32& picture, int noteIndex) {
  if (!IsObjectKind(M.Kind) || picture.Empty()) return false;
  if (noteIndex < 0 || static_cast<std::size_t>(noteIndex) >= doc.NoteFileList.size()) return false;
  if (!OnNote(M, doc.NoteFileList[static_cast<std::size_t>(noteIndex)])) return false;
  const TEventDetail* D = doc.FindDetail(M);
  if (!D || D->Deleted) return false;
  // The object where the lesson leaves it: its detail's current geometry
  // taken as the last modification, so that what erasers cut from it moves
  // with it.
  TModifyEvent last;
  last.DetailID = D->EventID;
  last.MediaPos = M.MediaPos;
  last.Kind = M.Kind;
  last.BoundRF = D->BoundRF;
  last.msP = D->msP;
  last.meP = D->meP;
  last.StrData = M.StrData;
  last.Angle = D->Angle;
  last.TouchIndex = M.TouchIndex;
  DrawModifiedObject43(doc, picture, M.Kind, *D, last, M, nullptr);
  return true;
}

bool DrawNotePicture43(const TContents43& doc, int noteIndex, TBitmap32& picture,
                       const std::stop_token& stop) {
  if (noteIndex < 0 || static_cast<std::size_t>(noteIndex) >= doc.NoteFileList.size()) return true;
  const std::u16string& file = doc.NoteFileList[static_cast<std::size_t>(noteIndex)];
  if (!IsPlainName43(file) || !picture.LoadFromFile(doc.WorkFolder / fs::path(file))) {
    // As the replay does with a note whose image is missing: its background.
    WriteTrace(u"DrawNoteList43: the note image cannot be read: " + file);
    picture.SetSize(std::max(doc.NoteWidth, 1), std::max(doc.NoteHeight, 1));
    picture.Clear(doc.NoteColor);
  }
  try {
    for (int t = 0; t < kTrackCount; ++t) {
      for (const auto& M : doc.MasterLists[t]) {
        if (stop.stop_requested()) return false;
        try {
          DrawNoteObject43(doc, *M, picture, noteIndex);
        } catch (const std::exception& e) {
          WriteTrace(u"DrawNoteList43: an object is left out: " + platform::Utf8ToUtf16(e.what()));
        }
      }
    }
  } catch (const std::exception& e) {
    // The picture keeps what was drawn so far.
    WriteTrace(u"DrawNoteList43: " + platform::Utf8ToUtf16(e.what()));
  }
  return true;
}

bool TNoteListSource::DrawNote(int noteIndex, TBitmap32& picture, const std::stop_token& stop) const {
  return DrawNotePicture43(Doc, noteIndex, picture, stop);
}

std::unique_ptr<TDrawNoteList> TDrawNoteList::Start(std::unique_ptr<TNotePassSource> source,
                                                    std::atomic<bool>& busy, TPost post, TOnNote onNote,
                                                    TOnEnd onEnd) {
  bool idle = false;
  if (!source || !busy.compare_exchange_strong(idle, true)) return nullptr;
  try {
    return std::unique_ptr<TDrawNoteList>(
        new TDrawNoteList(std::move(source), busy, std::move(post), std::move(onNote), std::move(onEnd)));
  } catch (...) {
    busy = false;
    throw;
  }
}

TDrawNoteList::TDrawNoteList(std::unique_ptr<TNotePassSource> source, std::atomic<bool>& busy, TPost post,
                             TOnNote onNote, TOnEnd onEnd)
    : FSource(std::move(source)),
      FBusy(busy),
      FPost(std::move(post)),
      FOnNote(std::move(onNote)),
      FOnEnd(std::move(onEnd)),
      FThread([this](const std::stop_token& stop) { Execute(stop); }) {}

TDrawNoteList::~TDrawNoteList() {
  Stop();
}

void TDrawNoteList::Stop() {
  if (!FThread.joinable()) return;
  FThread.request_stop();
  FThread.join();
}

TNotePicture TDrawNoteList::SavePicture(int noteIndex, const TBitmap32& picture) const {
  const TNotePassSource& src = *FSource;
  TNotePicture done;
  done.NoteIndex = noteIndex;
  // The cache keeps the note's own name when it is a plain one, else a name
  // of ours that no note of the list has.
  done.FileName = NotePictureName43(src.NoteFiles(), noteIndex);
  const fs::path target = src.PictureFolder() / fs::path(done.FileName);
  if (WriteReplacing(target, [&](const fs::path& part) { return SaveBitmapAsJpeg(picture, part); }))
    return done;
  // The list still gets the note, without its objects.
  WriteTrace(std::u16string(src.TraceName()) + u": the picture cannot be saved: " + done.FileName);
  done.WithObjects = false;
  const std::u16string& file = src.NoteFiles()[static_cast<std::size_t>(noteIndex)];
  done.Saved =
      IsPlainName43(file) && WriteReplacing(target, [&](const fs::path& part) {
        std::error_code ec;
        return fs::copy_file(src.PlayFolder() / fs::path(file), part, fs::copy_options::overwrite_existing, ec);
      });
  return done;
}

void TDrawNoteList::Execute(const std::stop_token& stop) {
  bool completed = false;
  try {
    const int count = static_cast<int>(FSource->NoteFiles().size());
    int i = 0;
    for (; i < count && !stop.stop_requested(); ++i) {
      TBitmap32 picture;
      if (!FSource->DrawNote(i, picture, stop)) break;
      const TNotePicture done = SavePicture(i, picture);
      FPost([onNote = FOnNote, done] { onNote(done); });
    }
    completed = i == count && !stop.stop_requested();
  } catch (const std::exception& e) {
    WriteTrace(std::u16string(FSource->TraceName()) + u": the pass ends early: " +
               platform::Utf8ToUtf16(e.what()));
  } catch (...) {
    WriteTrace(std::u16string(FSource->TraceName()) + u": the pass ends early");
  }
  // Cleared before the end is posted: by the time the window hears of the
  // end, a new pass may be started.
  FBusy = false;
  try {
    FPost([onEnd = FOnEnd, completed] { onEnd(completed); });
  } catch (...) {
  }
}

}  // namespace veltra::player43
