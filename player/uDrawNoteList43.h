// uDrawNoteList43: the finished pictures of the notes of a 4.3 lesson, made
// off the window thread for the note list. For every note a pass draws the
// note's image with each of its objects as the lesson leaves it (at the place
// of its last move, resize or rotation, without the parts erasers cut from
// it; deleted objects left out), saves the picture as a JPEG file in the
// cache folder and hands the finished note to the window thread, which turns
// it into a thumbnail and serves jumps from the note list with it.
//
// A pass owns a copy of everything it reads, taken on the window thread when
// it starts: it never looks at the open document, which the replay changes
// and the next opening replaces. It never waits for the window thread either:
// it posts what it made, so the window may stop and join it at any time.
// Nothing here touches a widget.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/Bitmap32.h"
#include "player/uContents43.h"

namespace veltra::player43 {

// What a thumbnail pass reads, whatever the lesson's format: the note names
// with the play folder their images lie in, the folder the pictures go to,
// and the drawing of one note's picture. The pass owns its source.
class TNotePassSource {
 public:
  virtual ~TNotePassSource() = default;
  [[nodiscard]] virtual const std::vector<std::u16string>& NoteFiles() const = 0;
  [[nodiscard]] virtual const std::filesystem::path& PlayFolder() const = 0;
  [[nodiscard]] virtual const std::filesystem::path& PictureFolder() const = 0;
  // The picture of note noteIndex; false when stop was requested before it
  // was done.
  virtual bool DrawNote(int noteIndex, platform::TBitmap32& picture, const std::stop_token& stop) const = 0;
  // What the pass's traces begin with.
  [[nodiscard]] virtual std::u16string_view TraceName() const = 0;
};

// What a pass over a 4.3 lesson reads: the lesson's object lists, texts and
// note names with its play folder, note size and colour (in Doc), and the
// folder the pictures go to.
struct TNoteListSource : TNotePassSource {
  TContents43 Doc;
  std::filesystem::path CacheFolder;

  [[nodiscard]] const std::vector<std::u16string>& NoteFiles() const override { return Doc.NoteFileList; }
  [[nodiscard]] const std::filesystem::path& PlayFolder() const override { return Doc.WorkFolder; }
  [[nodiscard]] const std::filesystem::path& PictureFolder() const override { return CacheFolder; }
  bool DrawNote(int noteIndex, platform::TBitmap32& picture, const std::stop_token& stop) const override;
  [[nodiscard]] std::u16string_view TraceName() const override { return u"DrawNoteList43"; }
};

// A copy of what a pass needs of the open document. Window thread.
[[nodiscard]] std::unique_ptr<TNoteListSource> CopyNoteListSource(const TContents43& doc,
                                                                  const std::filesystem::path& cacheFolder);

// One note's picture is in the cache folder.
struct TNotePicture {
  int NoteIndex = 0;
  std::u16string FileName;  // its name in the cache folder (a plain name)
  // False when the drawn picture could not be saved and the note's own image
  // was copied in its place.
  bool WithObjects = true;
  // False when nothing could be written: the note has no picture.
  bool Saved = true;
};

// The name a note's picture is kept under in the cache folder: the note's
// file name, or, for a name that is no plain file name, a name of our own
// that no note of the list has.
[[nodiscard]] std::u16string NotePictureName43(const std::vector<std::u16string>& noteFiles, int noteIndex);

// The master's object drawn into the picture of note noteIndex as the
// lesson leaves it; false when it is not drawn (no detail, deleted, another
// note, a kind that is no object).
bool DrawNoteObject43(const TContents43& doc, const TEventMaster& M, platform::TBitmap32& picture,
                      int noteIndex);

// The picture of note noteIndex: its image from the play folder (a blank
// note of the lesson's size and colour when the image cannot be read) with
// every object of the note on it, tracks 0..3 in list order. An object that
// fails to draw is left out. Returns false when stop was requested between
// two objects; the picture is then unfinished.
bool DrawNotePicture43(const TContents43& doc, int noteIndex, platform::TBitmap32& picture,
                       const std::stop_token& stop = {});

// A thumbnail pass over a lesson of any format. Start makes it and runs it;
// the destructor asks it to stop and waits for it.
class TDrawNoteList {
 public:
  // Hands a call to the window thread without waiting for it.
  using TPost = std::function<void(std::function<void()>)>;
  // Run on the window thread through post: after each note, and once at the
  // end (completed: every note was made and no stop was asked for).
  using TOnNote = std::function<void(const TNotePicture&)>;
  using TOnEnd = std::function<void(bool completed)>;

  // Starts a pass unless busy is set: busy is set here before the thread
  // runs and cleared by the thread as it ends, so two passes never run at
  // once. Null when a pass is running already.
  [[nodiscard]] static std::unique_ptr<TDrawNoteList> Start(std::unique_ptr<TNotePassSource> source,
                                                            std::atomic<bool>& busy, TPost post,
                                                            TOnNote onNote, TOnEnd onEnd);
  ~TDrawNoteList();
  TDrawNoteList(const TDrawNoteList&) = delete;
  TDrawNoteList& operator=(const TDrawNoteList&) = delete;

  // Asks the pass to stop (between two objects or notes) and waits for it.
  void Stop();

 private:
  TDrawNoteList(std::unique_ptr<TNotePassSource> source, std::atomic<bool>& busy, TPost post, TOnNote onNote,
                TOnEnd onEnd);
  void Execute(const std::stop_token& stop);
  // Saves one finished note and says what was written.
  [[nodiscard]] TNotePicture SavePicture(int noteIndex, const platform::TBitmap32& picture) const;

  std::unique_ptr<TNotePassSource> FSource;
  std::atomic<bool>& FBusy;
  TPost FPost;
  TOnNote FOnNote;
  TOnEnd FOnEnd;
  std::jthread FThread;  // last: it starts after everything it reads is in place
};

}  // namespace veltra::player43
