// Html5Export: the web replay that every contents file carries. A host
// application plays the lesson's media and shows "main.php" (browsers and
// Android) or "main_ios.html" (iPhone and iPad) in a web view; the page
// redraws the lesson on three stacked canvases in step with the media,
// loading one script per page visit, named by the visit's media time in
// milliseconds.
//
// The generator reads only the recorded events of pointer slot 0 (the
// document's lists) and what it is handed; it never asks the window. It
// builds the files in memory (lines of UTF-8 text), and the writer puts
// them into the folder that is packed into the contents file. The board's
// contents save calls both through TfrmCanvas::MakeHtml5.
#pragma once

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "shared/uEvent_43.h"
#include "shared/uTypes.h"

namespace veltra::html5 {

// Lines of one generated file, UTF-8, without their line ends.
using TStringList = std::vector<std::string>;

struct THtml5File {
  std::string Name;  // "main.php", "main_ios.html", "30500.js"
  TStringList Lines;
};

// What the replay takes from outside the document.
struct THtml5Input {
  std::u16string Title;  // the contents title
  int Width = 0;         // the board window's size in pixels
  int Height = 0;
};

// Slot 0's points, details, edits and erasures by EventID, made once per
// run: a long lesson has thousands of strokes and every page visit redraws
// its page.
struct THtml5Index;

// The working lists of one export run. Function names are global in the
// page, across all its scripts: Used keeps every name given out so that no
// two functions of one export share a name.
struct THtml5Run {
  TStringList JSRoot;     // scheduling lines of the script being built
  TStringList JSEvent;    // function definitions of the script being built
  TStringList FuncNames;  // names of the event functions emitted so far
  int Html5EventCount = 0;
  std::set<std::string> Used;
  std::shared_ptr<const THtml5Index> Index;
};

// ---------------------------------------------------------------- values

// "FF8000" for red 255, green 128, blue 0.
[[nodiscard]] std::string ColorToHex(TColor Color);
// "1" for an opaque pen, "0.5" for a light one.
[[nodiscard]] std::string GetTransparent(const TEventDetail& ED);
// A recorded time in milliseconds as the events use it: truncated, and 0
// for times not after the recording's start.
[[nodiscard]] int EventTime(float MediaPos);
// A page time in milliseconds (script names, page table): rounded.
[[nodiscard]] int PageTime(float MediaPos);
// Text for an HTML element's content.
[[nodiscard]] std::string HtmlText(std::u16string_view text);
// A file name as the body of a JavaScript string that the page loads as a
// relative address.
[[nodiscard]] std::string JsFileName(std::u16string_view name);
// A stored point of an object carried along with its later move, resize and
// turn: the record's frame and angle against the frame first drawn.
[[nodiscard]] TPoint MoveWithObject(TMyPoint p, const TMyRect& origin, const TModifyEvent& R);

// ---------------------------------------------------------------- parts

// The fixed parts of the two pages up to the end of their script library
// and start-up block.
void MakeHtml5_Header(TStringList& Html, const THtml5Input& input, const TObjectList<TEventMaster>& masters);
void MakeHtml5_Header_IOS(TStringList& Html, const TObjectList<TEventMaster>& masters);

// The functions and scheduling lines of one event of slot 0.
void MakeHtml5_Image(const TEventMaster& EM, THtml5Run& run, int NoteIndex);
void MakeHtml5_Free(const TEventMaster& EM, THtml5Run& run, int NoteIndex);
void MakeHtml5_FreeEraser(const TEventMaster& EM, THtml5Run& run, int NoteIndex);
void MakeHtml5_Rect(const TEventMaster& EM, THtml5Run& run, int NoteIndex);
void MakeHtml5_Ellipse(const TEventMaster& EM, THtml5Run& run, int NoteIndex);
void MakeHtml5_Line(const TEventMaster& EM, THtml5Run& run, int NoteIndex);
void MakeHtml5_Arrow(const TEventMaster& EM, THtml5Run& run, int NoteIndex);
void MakeHtml5_Modify(const TEventMaster& EM, THtml5Run& run, int NoteIndex);
// The page function of one page visit: the page image and every object of
// the page as it stood at the visit.
void MakeHtml5_PrevNoteEvent(const TEventMaster& EM, THtml5Run& run, int NoteIndex);

// ---------------------------------------------------------------- the run

// Every file of the replay of slot 0, in the order they are to be written
// (a later file of the same name replaces an earlier one).
[[nodiscard]] std::vector<THtml5File> BuildHtml5(const THtml5Input& input);

// Writes the files into the folder as UTF-8, every line ended by CR LF.
// Throws when a file cannot be written, after removing the replay files it
// had written, so that a contents file never carries half a replay.
void WriteHtml5(const std::vector<THtml5File>& files, const std::filesystem::path& folder);

}  // namespace veltra::html5
