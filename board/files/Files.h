// TFiles: the board's projects and contents files. It owns the save of a
// project or of a contents file at the end of a recording, the open of a
// project (with the check of its version and the upgrade of old ones), the
// New, Open, Save and Save as commands, the save question before a document
// is replaced or the board closes, the modified state's menu items, and the
// progress of packing and unpacking. The board window holds one and forwards
// the handlers other windows, tests and the menus call it by (SaveDoc,
// OpenDoc, SetModified, ConfirmSave, mnuNewClick, mnuOpenClick, mnuSaveClick,
// mnuSaveasClick).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace veltra::platform {
struct TZipProgress;
class TAsideRemoval;
}  // namespace veltra::platform

namespace veltra {

class TfrmCanvas;
struct TPageSize;  // board/files/DocumentFiles.h

class TFiles {
 public:
  explicit TFiles(TfrmCanvas& Board);
  // Stops the removal of earlier saves' work folders after the file it is
  // at; the rest is removed at the next start.
  ~TFiles();
  TFiles(const TFiles&) = delete;
  TFiles& operator=(const TFiles&) = delete;

  // Saves the document as a project (iType 0) or a contents file (iType 1,
  // at the end of a recording). True when the file was written; on failure
  // the user has been told (unless ReportFailure is false: the caller tries
  // elsewhere), a previous file of that name is unchanged and a contents
  // file's recording is kept.
  bool SaveDoc(const std::u16string& Filename, int iType, bool ReportFailure = true);
  // Why the last SaveDoc failed (English, with the system's reason); empty
  // after one that succeeded.
  [[nodiscard]] const std::string& SaveFailure() const { return FSaveFailure; }
  bool SaveDocAs(const std::u16string& Title);
  void OpenDoc(const std::u16string& FileName);
  // A file handed to the board from outside (its command line, a second
  // start, the desktop): true when it is to be opened as a project, known
  // by its content or, when that names no file of ours, by its ".vlp" name.
  // A recorded lesson, or a file that is neither, is told here: false.
  bool AcceptHandedFile(const std::u16string& FileName);
  // The document changed: the project is to be saved again.
  void SetModified();
  // Asks whether to save the project before it is let go; false keeps it.
  bool ConfirmSave(bool ConfirmClose);
  // Reads the project's version: True to go on opening OpenName ("" for
  // Filename itself, "1" for Filename with the short master records, or the
  // upgraded copy). False, after any message, to keep the current document.
  bool CheckProjectVersion(const std::u16string& Filename, std::u16string& OpenName);
  // Converts an old project into a current one (NewName: the converted
  // archive); false when it could not.
  bool UpgradeProject(const std::u16string& Filename, std::u16string& NewName);
  // Scales the loaded objects from the stored page sizes to the board.
  void ScaleLoadedObjects(const std::vector<TPageSize>& StoredPageSizes);
  // Progress of packing and unpacking into the progress window.
  void ZipProgress(const platform::TZipProgress& progress);
  void mnuNewClick();
  void mnuOpenClick();
  bool mnuSaveClick();
  void mnuSaveasClick();

  // True while a document is being saved or opened: board input and the
  // file commands must wait for it to end.
  [[nodiscard]] bool FileOperationRunning() const { return FFileOperation; }
  // Raised by the page output too, which must not overlap a save or open.
  bool FFileOperation = false;

  // The work folders that earlier saves (of this run or, once swept, of an
  // earlier one) left are removed on a thread of their own, off the save's
  // path. Sweep queues those an earlier run left; Wait blocks until all
  // are gone (a test, a benchmark).
  void SweepCleanup();
  void WaitForCleanup();

 private:
  TfrmCanvas& Board;
  std::unique_ptr<platform::TAsideRemoval> FCleanup;
  std::string FSaveFailure;
  std::int64_t TotalSize1 = 0, TotalProgress1 = 0;
};

}  // namespace veltra
