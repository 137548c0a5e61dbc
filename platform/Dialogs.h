// Message boxes and file dialogs, all through one place so that a test can
// answer them from a script instead of a person. The numbers keep their
// Windows meaning: style = icon | buttons (| MB_TOPMOST), results IDOK ...
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QDialog;
class QWidget;

namespace veltra::platform {

constexpr std::uint32_t MB_OK = 0;
constexpr std::uint32_t MB_OKCANCEL = 1;
constexpr std::uint32_t MB_YESNOCANCEL = 3;
constexpr std::uint32_t MB_YESNO = 4;
constexpr std::uint32_t MB_ICONERROR = 16;
constexpr std::uint32_t MB_ICONQUESTION = 32;
constexpr std::uint32_t MB_ICONWARNING = 48;
constexpr std::uint32_t MB_ICONINFORMATION = 64;
constexpr std::uint32_t MB_TOPMOST = 0x40000;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Shows a modal message box and returns the button pressed.
int MessageBox(QWidget* owner, std::u16string_view text, std::u16string_view caption, std::uint32_t style);
// The same with buttons that say what they do: their words in the order the
// style names them (Yes, No, Cancel; OK, Cancel); an empty or missing text
// keeps the standard word. The answer is still IDYES, IDNO ...
int MessageBox(QWidget* owner, std::u16string_view text, std::u16string_view caption, std::uint32_t style,
               const std::vector<std::u16string>& buttonTexts);

struct TFileDialogOptions {
  bool Save = false;
  std::u16string Title;
  std::u16string Filter;  // "Description|*.ext;*.ext2|Description|*.ext"
  int FilterIndex = 1;    // 1-based, as the filter list counts
  std::u16string InitialDir;
  std::u16string FileName;
  std::u16string DefaultExt;  // without the dot; added when the name has none
  bool OverwritePrompt = false;
  bool MultiSelect = false;  // open dialogs only: several files may be chosen
};

// The chosen path, or nothing when the user cancelled.
std::optional<std::u16string> FileDialog(QWidget* owner, const TFileDialogOptions& options);

// The chosen files in the dialog's order (several with MultiSelect), or none
// when the user cancelled. A scripted answer names several files on lines of
// their own.
std::vector<std::u16string> FileDialogFiles(QWidget* owner, const TFileDialogOptions& options);

// A folder chosen in the system's folder dialog, or nothing when the user
// cancelled. Under a script it takes the next queued file-dialog answer.
std::optional<std::u16string> FolderDialog(QWidget* owner, std::u16string_view title, std::u16string_view initialDir);

// Runs a modal dialog of the program's own and returns IDOK when it was
// accepted, else IDCANCEL. Under a script the dialog is not shown: it is
// recorded with its title and takes the next queued message-box answer.
int ExecDialog(QDialog& dialog);

// What a dialog showed, as a script records it.
struct TShownDialog {
  std::u16string Text;     // message text, or the file dialog's title
  std::u16string Caption;  // message caption; empty for file dialogs
  std::uint32_t Style = 0;
  bool FileDialog = false;
  std::vector<std::u16string> Buttons{};  // a message box's own button words, if it has any
};

// Answers dialogs in tests. While a script is active no dialog is shown: each
// message box takes the next queued answer, each file dialog the next queued
// path; with nothing queued a message box answers Cancel (OK when it has no
// Cancel) and a file dialog is cancelled, so a headless run never waits.
// A process started by a test can be scripted with the environment variable
// VELTRA_DIALOG_ANSWERS ("6,2": the answers of its message boxes in order).
class TDialogScript {
 public:
  static void Begin();
  static void End();
  static bool Active();
  static void AnswerMessageBox(int result);
  static void AnswerFileDialog(std::optional<std::u16string> path);
  // The next dialog ExecDialog runs is shown, modal, and the step runs on
  // it: it sets controls and ends the dialog as a user would (its own OK or
  // Cancel button), and the dialog's own result is the answer. A dialog the
  // step leaves open is cancelled.
  static void StepOnDialog(std::function<void(QDialog&)> step);
  static std::vector<TShownDialog> Shown();
};

}  // namespace veltra::platform
